// The Linux program: the same one fixed window as on Windows, in Qt 6 Widgets.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/preview/preview_list.h"
#include "app/qt/preview_qt.h"
#include "app/qt/qt_translations.h"
#include "app/start/command_line.h"
#include "app/start/start_up.h"
#include "app/window/box_log.h"
#include "app/window/reasons.h"
#include "app/window/window_actions.h"
#include "app/window/window_layout.h"
#include "app/window/window_mail.h"
#include "app/window/window_texts.h"
#include "journal/rename_journal.h"
#include "text/utf8.h"

namespace fenmarrow {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void Place(QWidget& widget, const ControlPlace& place) {
  widget.setGeometry(place.left, place.top, place.width, place.height);
}

// The platform's folder chooser; nullopt when it is closed without a folder.
std::optional<std::u16string> AskForLibrary(QWidget* parent) {
  const QString folder = QFileDialog::getExistingDirectory(
      parent, ToQString(Text(Say::kChooserTitle).chinese), QDir::homePath());
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdU16String();
}

// The question before tagging what does not look like a picture library:
// 是 / 否 / 预览…, 否 for Esc and the close button. Logged with the answer.
AskAnswer AskToTag(QWidget* parent, const std::u16string& text) {
  LogBox(text, std::u16string(kProgramCaption));
  QMessageBox box(QMessageBox::Question, ToQString(kProgramCaption), ToQString(text),
                  QMessageBox::NoButton, parent);
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* yes = box.addButton(ToQString(kAskYesLabel), QMessageBox::YesRole);
  QPushButton* no = box.addButton(ToQString(kAskNoLabel), QMessageBox::NoRole);
  QPushButton* preview = box.addButton(ToQString(kAskPreviewLabel), QMessageBox::ActionRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  AskAnswer answer = AskAnswer::kNo;
  if (box.clickedButton() == yes) {
    answer = AskAnswer::kYes;
  } else if (box.clickedButton() == preview) {
    answer = AskAnswer::kPreview;
  }
  LogAnswer(answer);
  return answer;
}

class MainWindow : public QWidget {
 public:
  ~MainWindow() override {
    if (mail_) mail_->Close();
  }

  MainWindow(const BaseFolderState& base, RenameJournal& journal) : base_(base) {
    setWindowTitle(QString());
    setFixedSize(kWindowWidth, kWindowHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The labels in the colour of text on a button's face: black on the
    // usual grey, and readable on a dark or high-contrast theme.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ButtonText));
    setPalette(colours);
    setAutoFillBackground(true);
    MakeControls();
    LendSide(journal);
    side_.tips->ShowAndCount(base_);
    // The tip shows also while another window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // Undo: Ctrl+Z anywhere in the window, and the same in its context menu.
    undo_.setText(ToQString(Text(Say::kMenuUndo).chinese));
    undo_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo_.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&undo_, &QAction::triggered,
                     [this] { HandleUndo(controller_, base_, side_); });
    addAction(&undo_);
    // The preview: Ctrl+P, and the item after undo in the same menu, which
    // a right click on the button opens too.
    preview_.setText(ToQString(Text(Say::kMenuPreview).chinese));
    preview_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    preview_.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&preview_, &QAction::triggered, [this] { OpenPreviewOfLibrary(); });
    addAction(&preview_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Shift+F10 opens that menu too, below the button, as it does on
    // Windows and in most Linux desktops' programs (Qt knows only the menu
    // key).
    QObject::connect(&context_keys_, &QShortcut::activated, [this] {
      QMenu::exec(actions(), button_.mapToGlobal(QPoint(0, button_.height())), nullptr, this);
    });

    // A folder dropped onto the window becomes the library of the next click.
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!controller_.running() && !DroppedPaths(event->mimeData()).empty()) {
      event->acceptProposedAction();
    }
  }

  void dropEvent(QDropEvent* event) override {
    if (HandleDrop(controller_, base_, DroppedPaths(event->mimeData()), side_)) {
      event->acceptProposedAction();
    }
  }

  void closeEvent(QCloseEvent* event) override {
    // During a pass only note the wish: the pass stops after the folder in
    // progress and the window closes once the pass has returned.
    if (controller_.RequestClose()) {
      event->accept();
    } else {
      event->ignore();
    }
  }

 private:
  // The title, the credit line and the button, at their places.
  void MakeControls() {
    // 标签1
    title_.setText(ToQString(kTitleText));
    title_.setTextFormat(Qt::PlainText);  // "&" stays an ampersand
    QFont title_font = title_.font();
    title_font.setPixelSize(kTitleFontPixels);
    title_font.setBold(true);
    title_.setFont(title_font);
    title_.setAlignment(Qt::AlignCenter);
    Place(title_, kTitlePlace);

    // 标签2
    credit_.setText(ToQString(kCreditText));
    credit_.setTextFormat(Qt::PlainText);
    QFont credit_font;
    QStringList credit_faces;
    for (std::u16string_view face : kCreditFaces) credit_faces << ToQString(face);
    credit_font.setFamilies(credit_faces);
    credit_font.setPixelSize(kCreditFontPixels);
    credit_font.setWeight(QFont::Normal);
    credit_.setFont(credit_font);
    credit_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Place(credit_, kCreditPlace);

    // 按钮1
    button_.setText(ToQString(kButtonText));
    button_.setAutoDefault(false);
    button_.setDefault(false);
    Place(button_, kButtonPlace);
    QObject::connect(&button_, &QPushButton::clicked, [this] { OnClick(); });
  }

  // What the window lends the click, undo and drop handlers.
  void LendSide(RenameJournal& journal) {
    side_.set_button_caption = [this](const std::u16string& caption) {
      button_.setText(ToQString(caption));
      button_.repaint();
    };
    side_.show_box = [](const std::u16string& text, const std::u16string& caption) {
      LogBox(text, caption);
      QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok);
      box.setWindowModality(Qt::ApplicationModal);
      box.exec();
    };
    side_.ask_to_tag = [this](const std::u16string& text) { return AskToTag(this, text); };
    // Once the click that asked has returned.
    side_.open_preview = [this] {
      QTimer::singleShot(0, this, [this] { OpenPreviewOfLibrary(); });
    };
    side_.pump_messages = [] { QCoreApplication::processEvents(); };
    side_.close_window = [this] { close(); };
    side_.post_quit = [](int code) { QCoreApplication::exit(code); };
    side_.set_button_tip = [this](const std::u16string& tip) {
      button_.setToolTip(ToQString(tip));
    };
    // A queued call reaches the window's thread; the mail is closed before
    // the window goes, so that nothing is queued for a window that is gone.
    mail_ = std::make_shared<WindowMail>([this] {
      QMetaObject::invokeMethod(
          this, [mail = mail_] { mail->Deliver(); }, Qt::QueuedConnection);
    });
    side_.post = [mail = mail_](std::function<void()> work) { mail->Post(std::move(work)); };
    LendTips(side_);
    side_.journal = &journal;
  }

  // Not during a pass: the preview would read the library while it changes.
  void OpenPreviewOfLibrary() {
    if (controller_.running()) return;
    OpenPreview(this, base_, [this](ShownNames shown) {
      QTimer::singleShot(0, this, [this, shown = std::move(shown)] {
        HandleClick(controller_, base_, side_, &shown);
      });
    });
  }

  void OnClick() {
    // The chooser was closed without a folder at start: ask once more.
    if (base_.status == BaseFolderState::Status::kNotChosen && !controller_.running()) {
      base_ = EnterLibrary(base_, std::nullopt, [this] { return AskForLibrary(this); });
    }
    HandleClick(controller_, base_, side_);
  }

  // The local files and folders of a drag.
  static std::vector<std::u16string> DroppedPaths(const QMimeData* data) {
    std::vector<std::u16string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdU16String());
    }
    return paths;
  }

  BaseFolderState base_;
  PassController controller_;
  WindowSide side_;
  std::shared_ptr<WindowMail> mail_;
  QLabel title_{this};
  QLabel credit_{this};
  QPushButton button_{this};
  QAction undo_{this};
  QAction preview_{this};
  QShortcut context_keys_{QKeySequence(Qt::SHIFT | Qt::Key_F10), this};
};

// The one line of a window that cannot open, on standard error.
void SayNoDisplay() {
  const std::optional<std::string> bytes = Utf16ToUtf8(NoDisplayText());
  if (bytes) std::fputs(bytes->c_str(), stderr);
}

// Over SSH there is nothing to open the window on, and Qt would abort. A
// platform named in QT_QPA_PLATFORM (offscreen, a framebuffer) needs no
// display server.
bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// The application, its name and its icon; `argc` must outlive it.
void MakeApplication(std::optional<QApplication>& application, int& argc, char** argv) {
  application.emplace(argc, argv);
  QApplication::setApplicationName(QStringLiteral("fenmarrow"));
  // The box's buttons and the folder chooser in the user's language; Qt
  // speaks English where it has no translation.
  LoadQtTranslations(*application, QLocale());
  QIcon built_in;
  for (const char* size : {"16", "32", "48", "256"}) {
    built_in.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
  }
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("fenmarrow"), built_in));
}

int RunWindow(const BaseFolderState& library, RenameJournal& journal) {
  MainWindow window(library, journal);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const WindowOrigin origin = CentredOrigin(area.width(), area.height());
    window.move(area.left() + origin.left, area.top() + origin.top);
  }
  window.show();
  return QApplication::exec();
}

int RunProgram(int argc, char** argv) {
  // As the kernel hands them over: a folder's name may be any bytes.
  std::vector<NativeString> arguments(argv + 1, argv + argc);
  std::optional<QApplication> application;
  ProgramSide side;
  side.ready_window = [&] {
    if (!HasDisplay()) {
      SayNoDisplay();
      return false;
    }
    MakeApplication(application, argc, argv);
    return true;
  };
  // Started from a menu, the program is not in a library: a folder handed
  // over by the desktop, or else one the user chooses, takes its place.
  side.ask_for_library = [] { return AskForLibrary(nullptr); };
  side.run_window = RunWindow;
  return StartProgram(arguments, side);
}

}  // namespace
}  // namespace fenmarrow

int main(int argc, char** argv) {
  try {
    return fenmarrow::RunProgram(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fenmarrow: %s\n", error.what());
    return 1;
  }
}
