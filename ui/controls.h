#pragma once

// Labels, buttons and edit boxes on a host window, their disabled state and their events.

#include <string>

#include "ui/handles.h"

namespace varnel::ui {

inline constexpr int kClickEvent = 10244;   // a button released over the control it was pressed on
inline constexpr int kReturnEvent = 10245;  // Enter pressed in an edit box

struct LabelOptions {
    std::string fontFamily = {};  // GBK; empty: "宋体"
    int fontSize = 0;             // pixels; 0: 12
    FontStyle style = FontStyle::Regular;
    // White on a dark background and black on a light one, keeping the colour's alpha.
    bool autoContrast = false;
    LabelEffect effect = LabelEffect::None;
    Argb effectColour = 0;
};

// A family that is not installed falls back to the toolkit's default family.
Label CreateLabel(WindowHandle parent, int x, int y, int width, int height, const std::string& text,
                  Argb colour, const LabelOptions& options = {});
void SetLabelText(Label label, const std::string& text);
std::string GetLabelText(Label label);

Button CreateButton(WindowHandle parent, int x, int y, int width, int height,
                    const std::string& caption);
EditBox CreateEditBox(WindowHandle parent, int x, int y, int width, int height, Argb textColour);
std::string GetEditText(EditBox edit);
void SetEditText(EditBox edit, const std::string& text);

// A disabled control takes no input and is drawn faded.
void SetControlDisabled(ControlHandle control, bool disabled);
bool IsControlDisabled(ControlHandle control);
// The list view's events are in ui/list_view.h.
void SetControlEventHandler(ControlHandle control, int eventCode, Handler handler);

}  // namespace varnel::ui
