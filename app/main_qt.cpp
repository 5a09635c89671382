// The Linux program: the same one fixed window as on Windows, in Qt 6 Widgets.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/front_end.h"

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
      parent, QStringLiteral("选择图片库文件夹（其中的每个子文件夹是一个图片集）"),
      QDir::homePath());
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdU16String();
}

class MainWindow : public QWidget {
 public:
  explicit MainWindow(const BaseFolderState& base) : base_(base) {
    setWindowTitle(QString());
    setFixedSize(kWindowWidth, kWindowHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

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

    side_.set_button_caption = [this](const std::u16string& caption) {
      button_.setText(ToQString(caption));
      button_.repaint();
    };
    side_.show_box = [](const std::u16string& text, const std::u16string& caption) {
      if (const QString log = qEnvironmentVariable("FENMARROW_BOX_LOG"); !log.isEmpty()) {
        AppendBoxToLog(log.toStdU16String(), text, caption);
      }
      QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok);
      box.setWindowModality(Qt::ApplicationModal);
      box.exec();
    };
    side_.pump_messages = [] { QCoreApplication::processEvents(); };
    side_.close_window = [this] { close(); };
    side_.post_quit = [](int code) { QCoreApplication::exit(code); };
  }

 protected:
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
  void OnClick() {
    // The chooser was closed without a folder at start: ask once more.
    if (base_.status == BaseFolderState::Status::kNotChosen && !controller_.running()) {
      base_ = EnterLibrary(base_, std::nullopt, [this] { return AskForLibrary(this); });
    }
    HandleClick(controller_, base_, side_);
  }

  BaseFolderState base_;
  PassController controller_;
  WindowSide side_;
  QLabel title_{this};
  QLabel credit_{this};
  QPushButton button_{this};
};

int RunProgram(int argc, char** argv) {
  // The folder comes from /proc/self/exe before Qt may touch the directory.
  const BaseFolderState program_folder = EnterProgramFolder();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("fenmarrow"));
  QIcon built_in;
  for (const char* size : {"16", "32", "48", "256"}) {
    built_in.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
  }
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("fenmarrow"), built_in));
  // Started from a menu, the program is not in a library: a folder handed
  // over by the desktop, or else one the user chooses, takes its place.
  const QStringList arguments = QApplication::arguments();
  std::optional<std::u16string> given;
  if (arguments.size() > 1) given = arguments.at(1).toStdU16String();
  const BaseFolderState base =
      EnterLibrary(program_folder, given, [] { return AskForLibrary(nullptr); });
  MainWindow window(base);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const WindowOrigin origin = CentredOrigin(area.width(), area.height());
    window.move(area.left() + origin.left, area.top() + origin.top);
  }
  window.show();
  return QApplication::exec();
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
