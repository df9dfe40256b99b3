// The tuned component, reached through the standard interfaces only: its
// profile (widgets and constraints), its active configuration set, its
// state in its own execution context and the state changes. Safe to use
// from several HTTP threads at once; a component that went away is looked
// up again by name on the next call.
#pragma once

#include "ParameterDeclaration.h"
#include "RequestGuard.h"

#include <client/Client.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tune {

struct ComponentDescription {
    std::string instanceName;
    std::string typeName;
    std::vector<ParameterControl> controls; // the active set's parameters, in its order
};

struct ComponentStatus {
    std::string state; // ACTIVE, INACTIVE, ERROR, CREATED, or UNREACHABLE
    std::string setId;
    ParameterValues values;
    std::string problem; // why the component could not be read
};

enum class StateChange { Activate, Deactivate, Reset };

class ComponentLink {
public:
    ComponentLink(client::Client& client, std::string spec);

    // Reads the profile and the active set; throws client::Error when the
    // component cannot be found.
    ComponentDescription describe();
    ComponentStatus status();
    // Sets the values in the active set, activates the set so the component
    // takes them, and reads back what the component then reports. "" on
    // success, otherwise the reason (nothing partial is reported as done).
    std::string apply(const ParameterValues& values, ParameterValues& reported);
    std::string change(StateChange change);

    const std::string& spec() const { return m_spec; }

private:
    RTC::RTObject_ptr component(); // a new reference; throws client::Error
    void forget();
    // Runs call on the component; when the reference held no longer reaches
    // it (the program was restarted), looks it up again and runs call once more.
    template <class Call>
    auto withComponent(Call call);

    client::Client& m_client;
    const std::string m_spec;
    std::mutex m_mutex;
    RTC::RTObject_var m_component;
};

// The map of a component's property or configuration-set NVList.
std::map<std::string, std::string> toMap(const SDOPackage::NVList& list);

} // namespace tune
