#include "app/qt/preview_qt.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/library.h"
#include "app/preview/preview_feed.h"
#include "app/preview/preview_layout.h"
#include "app/preview/preview_list.h"
#include "app/preview/preview_presenter.h"

namespace fenmarrow {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The table's view of a PreviewList, which it does not own.
class PreviewModel : public QAbstractTableModel {
 public:
  explicit PreviewModel(const PreviewList& list, QObject* parent)
      : QAbstractTableModel(parent), list_(list) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(std::size(kPreviewColumns));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const PreviewColumn column = kPreviewColumns[index.column()];
    if (role == Qt::DisplayRole) {
      return ToQString(list_.Cell(static_cast<std::size_t>(index.row()), column));
    }
    if (role == Qt::TextAlignmentRole) {
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (IsNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return ToQString(ColumnTitle(kPreviewColumns[section]));
  }

  // Rows appended at the end (an unsorted list).
  void Appended(int before) {
    if (static_cast<int>(list_.size()) == before) return;
    beginInsertRows({}, before, static_cast<int>(list_.size()) - 1);
    endInsertRows();
  }
  // The order of the rows changed.
  void Reordered() {
    beginResetModel();
    endResetModel();
  }

 private:
  const PreviewList& list_;
};

// The table, whose own Ctrl+C would copy one cell: here it copies rows.
class PreviewTable : public QTableView {
 public:
  PreviewTable(std::function<void()> copy, QWidget* parent)
      : QTableView(parent), copy_(std::move(copy)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      copy_();
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  std::function<void()> copy_;
};

class PreviewDialog : public QDialog {
 public:
  PreviewDialog(QWidget* owner, const BaseFolderState& library,
                std::function<void(ShownNames)> run_pass)
      : QDialog(owner), run_pass_(std::move(run_pass)) {
    setWindowTitle(ToQString(kPreviewCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Logical pixels, which Qt scales for the screen.
    resize(kPreviewClient.width, kPreviewClient.height);
    Lay();
    feed_.emplace(library, [this] {
      // Dropped by Qt should the window be gone before it runs.
      QMetaObject::invokeMethod(
          this, [this] { TakeRows(); }, Qt::QueuedConnection);
    });
    ShowLines();
  }

 private:
  void Lay() {
    status_.setTextFormat(Qt::PlainText);
    totals_.setTextFormat(Qt::PlainText);
    table_.setModel(&model_);
    table_.setSelectionBehavior(QAbstractItemView::SelectRows);
    table_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_.setTabKeyNavigation(false);  // Tab leaves the table for the button
    table_.verticalHeader()->hide();
    // Rows as tall as their text and a little air, as in a file manager.
    table_.verticalHeader()->setDefaultSectionSize(table_.fontMetrics().height() + 8);
    table_.setWordWrap(false);
    QHeaderView* header = table_.horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    for (int i = 0; i < static_cast<int>(std::size(kPreviewColumnWidths)); ++i) {
      table_.setColumnWidth(i, kPreviewColumnWidths[i]);
    }
    QObject::connect(header, &QHeaderView::sectionClicked, this,
                     [this](int section) { SortBy(kPreviewColumns[section]); });

    run_.setText(ToQString(kPreviewRunText));
    run_.setDefault(true);
    run_.setAutoDefault(true);
    QObject::connect(&run_, &QPushButton::clicked, this, [this] { Run(); });

    copy_.setShortcut(QKeySequence::Copy);
    copy_.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&copy_, &QAction::triggered, this, [this] { Copy(); });
    addAction(&copy_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(&totals_, 1);
    bottom->addWidget(&run_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&status_);
    layout->addWidget(&table_, 1);
    layout->addLayout(bottom);
    setTabOrder(&table_, &run_);
    table_.setFocus();
  }

  void TakeRows() {
    if (!feed_) return;  // a wake that came before 执行 stopped the reading
    const int before = static_cast<int>(presenter_.list().size());
    const PreviewPresenter::Redraw redraw = presenter_.Take(feed_->Take(), SelectedRows());
    if (redraw.reordered) {
      model_.Reordered();
      Select(redraw.selected);
    } else if (redraw.rows_added) {
      model_.Appended(before);
    }
    ShowLines();
  }

  void ShowLines() {
    status_.setText(ToQString(presenter_.status()));
    totals_.setText(ToQString(presenter_.totals()));
  }

  void SortBy(PreviewColumn column) {
    const PreviewPresenter::Redraw redraw = presenter_.SortBy(column, SelectedRows());
    model_.Reordered();
    Select(redraw.selected);
    const int section =
        static_cast<int>(std::find(std::begin(kPreviewColumns), std::end(kPreviewColumns), column) -
                         std::begin(kPreviewColumns));
    QHeaderView* header = table_.horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(
        section, presenter_.list().ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  }

  // The selected rows, by where they stand.
  std::vector<std::size_t> SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : table_.selectionModel()->selectedRows()) {
      rows.push_back(static_cast<std::size_t>(index.row()));
    }
    return rows;
  }

  void Select(const std::vector<std::size_t>& shown_rows) {
    QItemSelection selection;
    for (std::size_t row : shown_rows) {
      const int shown = static_cast<int>(row);
      selection.select(model_.index(shown, 0), model_.index(shown, model_.columnCount({}) - 1));
    }
    table_.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }

  // The selected rows, or every row, as tab-separated text; the status line
  // says so, as on Windows. Qt's clipboard takes the text whatever holds it.
  void Copy() {
    presenter_.Copy(SelectedRows(), u"\n", [](const std::u16string& text) {
      QGuiApplication::clipboard()->setText(ToQString(text));
      return true;
    });
    ShowLines();
  }

  // As the main window's button: the preview goes first, so that its
  // reading stops before the pass reads the library.
  void Run() {
    feed_.reset();
    std::function<void(ShownNames)> run_pass = run_pass_;
    ShownNames shown = presenter_.Shown();
    close();
    if (run_pass) run_pass(std::move(shown));
  }

  std::function<void(ShownNames)> run_pass_;
  PreviewPresenter presenter_;
  PreviewModel model_{presenter_.list(), this};
  QLabel status_{this};
  PreviewTable table_{[this] { Copy(); }, this};
  QLabel totals_{this};
  QPushButton run_{this};
  QAction copy_{this};
  // Last: it stops, and no longer wakes the window, before the rest goes.
  std::optional<PreviewFeed> feed_;
};

// The preview that is open, if any.
QPointer<PreviewDialog>& OpenOne() {
  static QPointer<PreviewDialog> open;
  return open;
}

}  // namespace

void OpenPreview(QWidget* owner, const BaseFolderState& library,
                 std::function<void(ShownNames)> run_pass) {
  if (QPointer<PreviewDialog>& open = OpenOne(); open) open->close();
  auto* dialog = new PreviewDialog(owner, library, std::move(run_pass));
  OpenOne() = dialog;
  dialog->show();
  dialog->activateWindow();
}

}  // namespace fenmarrow
