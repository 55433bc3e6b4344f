// The desktop's handler for a URI scheme, as the freedesktop.org MIME applications rules choose
// it (mimeapps.list in the user's and the system's folders, then the desktop entries that name
// x-scheme-handler/<scheme>): the application that xdg-open would start. GIO reads the rules and
// the entry's Exec line and starts the program with each URI as one argument, without a shell.
//
// GIO is loaded with the first hand-off, not linked: linked, it and the libraries it brings
// (GObject, libmount, libblkid, libselinux, libffi) were mapped and set up at every start.
//
// No Qt header here: Qt's "signals" keyword would break GIO's headers.

#include "ui/scheme_handler.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdio>
#include <memory>

namespace varnel::ui {
namespace {

// GIO's SONAME; GLib's and GObject's functions come with it.
constexpr char kGioLibrary[] = "libgio-2.0.so.0";

struct Gio {
    decltype(&::g_app_info_get_default_for_uri_scheme) defaultForUriScheme;
    decltype(&::g_app_info_launch_uris) launchUris;
    decltype(&::g_object_unref) objectUnref;
    decltype(&::g_list_prepend) listPrepend;
    decltype(&::g_list_free) listFree;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// GIO's functions, loaded on the first call and kept until the process ends; null when GIO
// cannot be loaded, and then no handler is found.
const Gio* LoadedGio() {
    static const std::unique_ptr<const Gio> gio = []() -> std::unique_ptr<const Gio> {
        void* library = dlopen(kGioLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "GIO could not be loaded: %s\n", dlerror());
            return nullptr;
        }
        auto found = std::make_unique<Gio>();
        if (!Find(library, "g_app_info_get_default_for_uri_scheme", found->defaultForUriScheme) ||
            !Find(library, "g_app_info_launch_uris", found->launchUris) ||
            !Find(library, "g_object_unref", found->objectUnref) ||
            !Find(library, "g_list_prepend", found->listPrepend) ||
            !Find(library, "g_list_free", found->listFree)) {
            std::fprintf(stderr, "GIO lacks a function the hand-off calls\n");
            return nullptr;
        }
        return found;
    }();
    return gio.get();
}

struct ObjectUnref {
    void operator()(gpointer object) const { LoadedGio()->objectUnref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, ObjectUnref>;

struct ListFree {
    void operator()(GList* list) const { LoadedGio()->listFree(list); }
};
// A list of borrowed strings: the list's cells are freed, not the texts.
using UriList = std::unique_ptr<GList, ListFree>;

UriList ListOf(const Gio& gio, const std::vector<std::string>& uris) {
    GList* list = nullptr;
    for (auto uri = uris.rbegin(); uri != uris.rend(); ++uri) {
        list = gio.listPrepend(list, const_cast<char*>(uri->c_str()));
    }
    return UriList(list);
}

}  // namespace

bool OpenWithSchemeHandler(const std::string& scheme, const std::vector<std::string>& uris) {
    const Gio* gio = uris.empty() ? nullptr : LoadedGio();
    if (gio == nullptr) {
        return false;
    }
    const AppInfo handler(gio->defaultForUriScheme(scheme.c_str()));
    if (!handler) {
        return false;
    }
    const UriList list = ListOf(*gio, uris);
    return gio->launchUris(handler.get(), list.get(), nullptr, nullptr) != FALSE;
}

}  // namespace varnel::ui
