#pragma once

// The desktop's handlers for URI schemes.

#include <string>
#include <vector>

namespace varnel::ui {

// Hands the URIs to the desktop's application for their scheme, the one xdg-open would start:
// each URI goes as one argument of its command, and no shell runs in between. False when no
// application is registered for the scheme or it could not be started.
bool OpenWithSchemeHandler(const std::string& scheme, const std::vector<std::string>& uris);

}  // namespace varnel::ui
