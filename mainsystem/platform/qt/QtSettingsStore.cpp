// The settings store over QSettings: one INI file per game.
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// One INI file seen as a key: the QSettings it holds lives as long as the key, and names are
// passed to it as UTF-8 text.
class QtKey : public SettingsKey {
public:
    explicit QtKey(const QString& path) : m_settings(path, QSettings::IniFormat) {}

    std::optional<uint32_t> queryDword(std::string_view name) override {
        const QVariant v = m_settings.value(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        // A missing name gives an invalid QVariant, so callers can tell "not set" from a stored 0.
        if (!v.isValid())
            return std::nullopt;
        return parseDword(v.toString().toStdString());
    }

    bool setDword(std::string_view name, uint32_t value) override {
        // Written as decimal text, so 0xFFFFFFFF becomes 4294967295.
        m_settings.setValue(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                            static_cast<qulonglong>(value));
        // QSettings buffers its writes; without the sync a failure to write the file would not
        // show in status() yet.
        m_settings.sync();
        return m_settings.status() == QSettings::NoError;
    }

private:
    QSettings m_settings;
};

class QtStore : public SettingsStore {
public:
    QtStore(std::string_view organisation, std::string_view folder)
        : m_organisation(QString::fromUtf8(organisation.data(), static_cast<int>(organisation.size()))),
          m_folder(QString::fromUtf8(folder.data(), static_cast<int>(folder.size()))) {}

    std::unique_ptr<SettingsKey> openKey(std::string_view application, KeyOpen mode) override {
        const QString path = pathOf(application);
        if (mode == KeyOpen::Existing && !QFileInfo::exists(path))
            return nullptr;
        // mkpath also succeeds when the folder is already there. Only the folder is made here; the
        // INI file itself appears once a value is stored.
        if (mode == KeyOpen::Create && !QDir().mkpath(QFileInfo(path).absolutePath()))
            return nullptr;
        return std::make_unique<QtKey>(path);
    }

    // Removes the whole file with all its values; false when there was no file.
    bool deleteKey(std::string_view application) override { return QFile::remove(pathOf(application)); }

private:
    // Folder /data, organisation Org and stem game give /data/Org/game.ini. An empty folder falls
    // back to the user's config location.
    QString pathOf(std::string_view application) const {
        QString base = m_folder;
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return base + QLatin1Char('/') + m_organisation + QLatin1Char('/') +
               QString::fromStdString(settingsFileStem(application)) + QStringLiteral(".ini");
    }

    QString m_organisation;
    QString m_folder;
};

} // namespace

std::shared_ptr<SettingsStore> makeQtSettingsStore(std::string_view organisation,
                                                   std::string_view folder) {
    return std::make_shared<QtStore>(organisation, folder);
}

} // namespace platform
