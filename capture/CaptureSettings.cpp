#include "CaptureSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace skyplan {

CaptureSettings readCaptureSettings(const std::function<std::string(const std::string&)>& lookup)
{
    CaptureSettings settings;
    settings.sdk.library = lookup("camera.sdk.library");
    settings.sdk.rigFile = lookup("camera.sdk.rig");
    settings.sdk.callLog = lookup("camera.sdk.call_log");
    const auto symbol = [&](const char* key, std::string& name) {
        const std::string value = lookup(std::string("camera.sdk.symbol.") + key);
        if (!value.empty())
            name = value;
    };
    symbol("open", settings.sdk.symbols.open);
    symbol("close", settings.sdk.symbols.close);
    symbol("nm30_get_number", settings.sdk.symbols.getNumber);
    symbol("nm30_get_id", settings.sdk.symbols.getId);
    symbol("nm30_set_panorama_mode", settings.sdk.symbols.setPanoramaMode);
    for (unsigned i = 0; i < settings.sources.size(); ++i)
        settings.sources[i] = lookup("camera.source." + std::to_string(i));
    settings.loop = settingIsTrue(lookup("camera.source.loop"));
    const std::string fps = lookup("camera.source.fps");
    if (!fps.empty()) {
        char* end = nullptr;
        const double value = std::strtod(fps.c_str(), &end);
        if (end != fps.c_str() && *end == '\0' && value >= 0.1 && value <= 1000)
            settings.fps = value;
        else
            settings.fpsError =
                "camera.source.fps \"" + fps + "\" is not a rate from 0.1 to 1000; using 30";
    }
    settings.timestamps = settingIsTrue(lookup(kTimestampsKey));
    return settings;
}

std::string cameraSourceText(const CaptureSettings& settings, const RigDescription* rig,
                             unsigned index)
{
    if (index < settings.sources.size() && !settings.sources[index].empty())
        return settings.sources[index];
    if (rig && index < rig->cameras.size() && !rig->cameras[index].source.empty())
        return rig->cameras[index].source;
    return std::to_string(index);
}

} // namespace skyplan
