/*
 * Locates the program's installed data from the path of its running executable and reads the
 * user's settings through Qt. The skin picture is sought in the working directory first, then in
 * that data folder. Failures come back as empty results, not as exceptions or messages.
 */
#include "ui/desktop_files.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ui/desktop.h"

namespace varnel::ui {
namespace {

// The user's settings file alone: not the folder-wide varnelbt.conf nor the system's copies in
// $XDG_CONFIG_DIRS.
struct UserSettings : QSettings {
    UserSettings()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("varnelbt"),
                    QStringLiteral("varnelbt")) {
        // With fallbacks on, a key absent from the user's file would be looked up in the other
        // files.
        setFallbacksEnabled(false);
    }
};

}  // namespace

std::string InstalledDataFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        return {};
    }
    // The normalising works on the text alone, so the folder need not exist.
    return (program.parent_path() / VARNEL_DATA_DIR_FROM_PROGRAM).lexically_normal().string();
}

ByteBuffer ReadSkinPicture() {
    ByteBuffer picture = ReadWholeFile(kSkinPicturePath);
    // An existing file of zero bytes also counts as unread here.
    if (picture.empty()) {
        const std::string data = InstalledDataFolder();
        if (!data.empty()) {
            picture = ReadWholeFile(data + "/" + kSkinPicturePath);
        }
    }
    return picture;
}

std::string UserSettingsFile() {
    return UserSettings().fileName().toStdString();
}

std::map<std::string, std::string> ReadUserSettings(const std::vector<std::string>& keys) {
    const UserSettings settings;
    std::map<std::string, std::string> values;
    for (const std::string& key : keys) {
        const QVariant value = settings.value(QString::fromStdString(key));
        // An absent key gives an invalid variant, while a key with an empty value stays in the map
        // as empty text.
        if (value.isValid()) {
            values[key] = value.toString().toStdString();
        }
    }
    return values;
}

}  // namespace varnel::ui
