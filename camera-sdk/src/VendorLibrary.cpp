#include "camerasdk/VendorLibrary.h"

#include <dlfcn.h>

#include <coil/LoggedValue.h>

namespace skyplan {

namespace {

template <typename Function>
bool bind(void* handle, const std::string& name, Function& function, std::string* error)
{
    void* symbol = dlsym(handle, name.c_str());
    if (!symbol) {
        if (error)
            *error = "camera SDK library has no symbol \"" + coil::loggedValue(name) + "\"";
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

} // namespace

std::unique_ptr<VendorLibrary> VendorLibrary::load(const std::string& path,
                                                   const VendorSymbols& symbols, std::string* error)
{
    std::unique_ptr<VendorLibrary> library(new VendorLibrary);
    library->m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->m_handle) {
        if (error) {
            const char* reason = dlerror();
            *error = "camera SDK library \"" + coil::loggedValue(path) +
                "\" does not load: " + (reason ? reason : "unknown");
        }
        return nullptr;
    }
    if (!bind(library->m_handle, symbols.open, library->m_open, error) ||
        !bind(library->m_handle, symbols.close, library->m_close, error) ||
        !bind(library->m_handle, symbols.getNumber, library->m_getNumber, error) ||
        !bind(library->m_handle, symbols.getId, library->m_getId, error) ||
        !bind(library->m_handle, symbols.setPanoramaMode, library->m_setPanoramaMode, error))
        return nullptr;
    return library;
}

VendorLibrary::~VendorLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

int VendorLibrary::open()
{
    return m_open();
}
int VendorLibrary::close()
{
    return m_close();
}
int VendorLibrary::nm30_get_number()
{
    return m_getNumber();
}
const char* VendorLibrary::nm30_get_id(int camera)
{
    return m_getId(camera);
}
int VendorLibrary::nm30_set_panorama_mode(int camera, int mode)
{
    return m_setPanoramaMode(camera, mode);
}

} // namespace skyplan
