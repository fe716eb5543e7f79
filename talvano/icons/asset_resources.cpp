#include "talvano/icons/asset_resources.h"
#include "talvano/icons/png_asset_icon.h"

#include <QImageReader>
#include <QPixmap>
#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerTalvanoAssets() {
    Q_INIT_RESOURCE(talvano_assets);
}

namespace talvano {

void ensureAssetResources() {
    // The resource tree is read-only and process-wide, so one registration serves
    // every window.
    static const bool registered = (registerTalvanoAssets(), true);
    (void)registered;
}

QString assetResourcePath(std::string_view assetPath) {
    constexpr std::string_view prefix = "assets/";
    if (!assetPath.starts_with(prefix) || assetPath.size() == prefix.size()) {
        return {};
    }
    return QStringLiteral(":/") +
           QString::fromUtf8(assetPath.data(), static_cast<qsizetype>(assetPath.size()));
}

QIcon pngAssetIcon(std::string_view assetPath) {
    ensureAssetResources();
    QImageReader reader(assetResourcePath(assetPath), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

} // namespace talvano
