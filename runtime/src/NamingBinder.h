// Binds and unbinds object references in the CORBA naming services of
// corba.nameservers. A naming service that cannot be reached is reported in
// one line and skipped; the component keeps running without the name.
#pragma once

#include <omniORB4/CORBA.h>

#include <set>
#include <string>
#include <vector>

namespace RTC {

class NamingBinder {
public:
    NamingBinder(CORBA::ORB_ptr orb, std::vector<std::string> locations);

    // Binds obj under path ("a.host_cxt/b.rtc") in every reachable naming
    // service, creating contexts on the way and replacing an old binding.
    // Returns true when at least one naming service took it.
    bool bind(const std::string& path, CORBA::Object_ptr obj, const std::string& owner);
    void unbind(const std::string& path);

private:
    // Reports each unreachable naming service once, not once per path.
    void reportUnreachable(const std::string& location, const std::string& owner);

    CORBA::ORB_var m_orb;
    std::vector<std::string> m_locations;
    std::set<std::string> m_reported;
};

} // namespace RTC
