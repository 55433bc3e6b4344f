#pragma once

class QWidget;

namespace varnel::ui::detail {

// The hidden widget that owns every host window without an owner and every popup menu, so that
// ShutdownToolkit can destroy what is left in one go. nullptr before InitToolkit.
QWidget* ToolkitRoot();

}  // namespace varnel::ui::detail
