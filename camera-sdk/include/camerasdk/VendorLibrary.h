#pragma once
// The SDK backend of the camera maker's shared library, loaded by path and
// bound by symbol name.

#include <memory>
#include <string>

#include "camerasdk/SskApi.h"

namespace skyplan {

// Symbol names of the five operations; the three query names are the SDK's,
// open and close can be renamed for a library that exports them otherwise.
struct VendorSymbols {
    std::string open = "nm30_open";
    std::string close = "nm30_close";
    std::string getNumber = "nm30_get_number";
    std::string getId = "nm30_get_id";
    std::string setPanoramaMode = "nm30_set_panorama_mode";
};

class VendorLibrary : public SskApi {
public:
    // Null with *error set when the library does not load or lacks a symbol.
    static std::unique_ptr<VendorLibrary> load(const std::string& path,
                                               const VendorSymbols& symbols, std::string* error);
    ~VendorLibrary() override;

    int open() override;
    int close() override;
    int nm30_get_number() override;
    const char* nm30_get_id(int camera) override;
    int nm30_set_panorama_mode(int camera, int mode) override;

private:
    using NoArgument = int (*)();
    using GetId = const char* (*)(int);
    using SetMode = int (*)(int, int);

    VendorLibrary() = default;

    void* m_handle = nullptr;
    NoArgument m_open = nullptr;
    NoArgument m_close = nullptr;
    NoArgument m_getNumber = nullptr;
    GetId m_getId = nullptr;
    SetMode m_setPanoramaMode = nullptr;
};

} // namespace skyplan
