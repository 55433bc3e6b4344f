// Popup menus: built item by item, shown modally; the chosen item's handler runs once the menu
// has closed.

#include "ui/popup_menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/registry.h"
#include "ui/detail/toolkit_state.h"
#include "ui/qt_bridge.h"

namespace varnel::ui {
namespace {

class MenuItem : public QAction {
    Q_OBJECT
  public:
    MenuItem(const QString& caption, Handler handler, QObject* parent)
        : QAction(caption, parent), handler_(std::move(handler)) {}
    const Handler& handler() const { return handler_; }

  private:
    Handler handler_;
};

const char* kMenuStyle = R"(
QMenu {
    background: #f7fafd;
    border: 1px solid #2a5d8a;
    padding: 3px;
}
QMenu::item { padding: 5px 22px 5px 18px; color: #17324d; border-radius: 3px; }
QMenu::item:selected { background: #2f8fd8; color: white; }
QMenu::item:disabled { color: #9aa8b5; }
)";

QMenu* NewMenu() {
    QWidget* root = detail::ToolkitRoot();
    if (root == nullptr) {
        return nullptr;
    }
    auto* menu = new QMenu(root);
    menu->setFont(detail::ToolkitFont({}));
    menu->setStyleSheet(kMenuStyle);
    return menu;
}

// While it is shown, the menu is a popup of the window it opens over: the window system places
// it there (on Wayland a popup without its window is a window of its own). In between it belongs
// to the toolkit, so that it outlives the window.
class OwnedBy {
  public:
    OwnedBy(QMenu* menu, QWidget* owner) : menu_(menu) {
        if (owner != nullptr) {
            menu->setParent(owner, menu->windowFlags());
        }
    }
    ~OwnedBy() {
        QWidget* root = detail::ToolkitRoot();
        if (menu_ != nullptr && root != nullptr && menu_->parentWidget() != root) {
            menu_->setParent(root, menu_->windowFlags());
        }
    }
    OwnedBy(const OwnedBy&) = delete;
    OwnedBy& operator=(const OwnedBy&) = delete;

  private:
    QPointer<QMenu> menu_;
};

QPoint MenuPosition(WindowHandle owner, std::optional<int> x, std::optional<int> y) {
    if (!x || !y) {
        return QCursor::pos();
    }
    QWidget* window = WindowWidget(owner);
    const QPoint position(*x, *y);
    return window != nullptr ? window->mapToGlobal(position) : position;
}

}  // namespace

void AddMenuItem(PopupMenu& menu, const std::string& caption, Handler handler) {
    auto* widget = qobject_cast<QMenu*>(ControlWidget(menu));
    if (widget == nullptr) {
        widget = NewMenu();
        if (widget == nullptr) {
            return;
        }
        menu = PopupMenu{{detail::RegisterControl(widget)}};
    }
    widget->addAction(new MenuItem(detail::FromGbk(caption), std::move(handler), widget));
}

namespace {

QAction* ItemOf(PopupMenu menu, int item) {
    auto* widget = qobject_cast<QMenu*>(ControlWidget(menu));
    if (widget == nullptr || item < 1 || item > widget->actions().size()) {
        return nullptr;
    }
    return widget->actions().at(item - 1);
}

}  // namespace

void SetMenuItemDisabled(PopupMenu menu, int item, bool disabled) {
    if (QAction* action = ItemOf(menu, item)) {
        action->setEnabled(!disabled);
    }
}

bool IsMenuItemDisabled(PopupMenu menu, int item) {
    const QAction* action = ItemOf(menu, item);
    return action != nullptr && !action->isEnabled();
}

void ShowPopupMenu(PopupMenu menu, WindowHandle owner, std::optional<int> x, std::optional<int> y) {
    QPointer<QMenu> widget = qobject_cast<QMenu*>(ControlWidget(menu));
    if (widget == nullptr || !widget->isEnabled() || widget->actions().isEmpty()) {
        return;
    }
    QAction* chosen = nullptr;
    {
        const OwnedBy showing(widget, WindowWidget(owner));
        const detail::ModalLoopScope modal;
        chosen = widget->exec(MenuPosition(owner, x, y));
    }
    auto* item = qobject_cast<MenuItem*>(chosen);
    if (widget == nullptr || item == nullptr) {
        return;
    }
    const Handler handler = item->handler();  // a copy: the handler may rebuild the menu
    if (handler) {
        handler();
    }
}

}  // namespace varnel::ui

#include "popup_menu.moc"
