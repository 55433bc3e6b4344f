// A second reference of the start benchmark, for comparison: the main window's content made the
// plain Qt way and nothing else. A frameless window of the main window's size with the skin
// picture (res/0.png, read from the working directory) scaled smoothly as its background; the
// CJK font the program chooses, in its sizes and weights; a caption, three labels, a line edit
// and three buttons with style sheets of the same kinds; a QTreeView with the main window's
// columns and a translucent style-sheet background. No toolkit layer, no program logic.

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

namespace {

class SkinnedWindow : public QWidget {
  public:
    SkinnedWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (skin_.isNull()) {
            skin_.load(QStringLiteral("res/0.png"), "PNG");
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), skin_);
    }

  private:
    QPixmap skin_;
};

QFont CjkFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& at) {
    auto* label = new QLabel(text, parent);
    label->setFont(CjkFont(12, true));
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 200);"));
    label->setGeometry(at);
    return label;
}

constexpr const char* kButtonStyle =
    "QPushButton { color: white; border: 1px solid rgba(8, 40, 70, 170); border-radius: 4px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5fb4ec, stop:1 #1f6fb3); }";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(CjkFont(12, false));
    SkinnedWindow window;
    window.setWindowTitle(QStringLiteral("VarnelBT搜索器"));
    window.setFixedSize(460, 310);
    Label(&window, QStringLiteral("VarnelBT搜索器"), QRect(10, 0, 300, 30))
        ->setFont(CjkFont(13, true));
    Label(&window, QStringLiteral("搜索内容："), QRect(10, 40, 100, 20));
    Label(&window, QStringLiteral(" 官方网站： http://127.0.0.1:8808    版本号:1.1"),
          QRect(2, 276, 460, 20));
    Label(&window, QStringLiteral("当前页数：无"), QRect(370, 276, 100, 20));
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(70, 40, 180, 24);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 235); border-radius: 3px; }"));
    int x = 258;
    for (const char* caption : {"搜索", "上一页", "下一页"}) {
        auto* button = new QPushButton(QString::fromUtf8(caption), &window);
        button->setGeometry(x, 40, 60, 26);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        button->setCursor(Qt::PointingHandCursor);
        x += 67;
    }
    QStandardItemModel model;
    model.setHorizontalHeaderLabels(
        {"文件名", "添加时间", "文件数", "文件大小", "热度", "速度", "磁力地址"});
    auto* view = new QTreeView(&window);
    view->setGeometry(4, 70, 452, 204);
    view->setRootIsDecorated(false);
    view->setModel(&model);
    view->setStyleSheet(QStringLiteral("QTreeView { background: rgba(250, 252, 255, 215); }"));
    const int widths[] = {136, 90, 50, 70, 50, 50, 0};
    for (int column = 0; column < 7; ++column) {
        view->header()->resizeSection(column, widths[column]);
        view->setColumnHidden(column, widths[column] == 0);
    }
    window.show();
    return QApplication::exec();
}
