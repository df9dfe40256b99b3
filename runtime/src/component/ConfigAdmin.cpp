#include <rtm/ConfigAdmin.h>

#include "coil/Log.h"
#include <coil/LoggedValue.h>

namespace RTC {

namespace {
const char* const defaultSetId = "default";
}

ConfigAdmin::ConfigAdmin(std::string owner)
    : m_owner(std::move(owner))
{
    m_sets.push_back(Set{defaultSetId, coil::Properties()});
}

void ConfigAdmin::setOwnerName(const std::string& owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = owner;
}

bool ConfigAdmin::bind(const std::string& name, const std::string& def,
                       std::function<bool(const std::string&)> apply,
                       std::function<bool(const std::string&)> check)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (name.empty())
        return false;
    for (const auto& binding : m_bindings)
        if (binding.name == name)
            return false;
    Set* defaults = findSet(defaultSetId);
    if (!defaults->values.hasKey(name))
        defaults->values.setProperty(name, def);
    Binding binding{name,          def,  std::move(apply), std::move(check), std::string(),
                    std::string(), false};
    std::string text = textFor(binding);
    applyText(binding, text);
    // A configured text that does not convert gives way to the declared
    // default; a default that does not convert leaves the variable as constructed.
    if (!binding.haveEffective && text != def && binding.apply(def)) {
        binding.effectiveText = def;
        binding.haveEffective = true;
    }
    if (binding.haveEffective && binding.effectiveText != text)
        showEffective(binding);
    m_bindings.push_back(std::move(binding));
    return true;
}

bool ConfigAdmin::isBound(const std::string& param_name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& binding : m_bindings)
        if (binding.name == param_name)
            return true;
    return false;
}

std::vector<std::string> ConfigAdmin::boundNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& binding : m_bindings)
        names.push_back(binding.name);
    return names;
}

std::string ConfigAdmin::textFor(const Binding& binding) const
{
    const Set* active = findSet(m_active);
    if (active != nullptr && active->values.hasKey(binding.name))
        return active->values.getProperty(binding.name);
    const Set* defaults = findSet(defaultSetId);
    if (defaults->values.hasKey(binding.name))
        return defaults->values.getProperty(binding.name);
    return binding.defaultText;
}

void ConfigAdmin::applyText(Binding& binding, const std::string& text)
{
    // Remember the text either way, so a bad value is reported once, not
    // on every cycle.
    binding.appliedText = text;
    if (binding.apply(text)) {
        binding.effectiveText = text;
        binding.haveEffective = true;
        return;
    }
    log::warn((m_owner.empty() ? std::string() : m_owner + ": ") + "configuration parameter \"" +
              binding.name + "\": cannot convert \"" + coil::loggedValue(text) +
              "\"; keeping the previous value");
    if (binding.haveEffective) {
        showEffective(binding);
        binding.appliedText = binding.effectiveText;
    }
}

void ConfigAdmin::showEffective(const Binding& binding)
{
    Set* active = findSet(m_active);
    Set* holder =
        active != nullptr && active->values.hasKey(binding.name) ? active : findSet(defaultSetId);
    holder->values.setProperty(binding.name, binding.effectiveText);
}

const ConfigAdmin::Binding* ConfigAdmin::findBinding(const std::string& name) const
{
    for (const auto& binding : m_bindings)
        if (binding.name == name)
            return &binding;
    return nullptr;
}

std::string ConfigAdmin::refusalOf(const coil::Properties& values) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& name : values.propertyNames()) {
        const Binding* binding = findBinding(name);
        if (binding == nullptr)
            return "no configuration parameter is named \"" + coil::loggedValue(name) + "\"";
        const std::string& text = values.getProperty(name);
        if (!binding->check(text))
            return "configuration parameter \"" + name + "\" cannot take \"" +
                coil::loggedValue(text) + "\" (it does not convert)";
    }
    return "";
}

void ConfigAdmin::update()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_changed)
        return;
    m_changed = false;
    for (auto& binding : m_bindings) {
        std::string text = textFor(binding);
        if (text != binding.appliedText)
            applyText(binding, text);
    }
}

bool ConfigAdmin::isChanged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changed;
}

std::vector<std::string> ConfigAdmin::setIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> ids;
    for (const auto& set : m_sets)
        ids.push_back(set.id);
    return ids;
}

bool ConfigAdmin::haveSet(const std::string& set_id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return findSet(set_id) != nullptr;
}

coil::Properties ConfigAdmin::getSet(const std::string& set_id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Set* set = findSet(set_id);
    return set ? set->values : coil::Properties();
}

bool ConfigAdmin::addSet(const std::string& set_id, const coil::Properties& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (set_id.empty() || findSet(set_id) != nullptr || m_sets.size() >= kMaxSets)
        return false;
    m_sets.push_back(Set{set_id, values});
    return true;
}

bool ConfigAdmin::setSetValues(const std::string& set_id, const coil::Properties& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Set* set = findSet(set_id);
    if (set == nullptr)
        return false;
    set->values.merge(values);
    if (set_id == m_active || set_id == defaultSetId)
        m_changed = true;
    return true;
}

bool ConfigAdmin::removeSet(const std::string& set_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (set_id == defaultSetId || set_id == m_active)
        return false;
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        if (it->id == set_id) {
            m_sets.erase(it);
            return true;
        }
    }
    return false;
}

bool ConfigAdmin::activateSet(const std::string& set_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (findSet(set_id) == nullptr)
        return false;
    m_active = set_id;
    m_changed = true;
    return true;
}

std::string ConfigAdmin::activeSetId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

void ConfigAdmin::loadSets(const coil::Properties& component_properties)
{
    coil::Properties conf = component_properties.getNode("conf");
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& key : conf.propertyNames()) {
        std::size_t dot = key.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == key.size())
            continue;
        std::string set_id = key.substr(0, dot);
        if (set_id.compare(0, 2, "__") == 0)
            continue;
        Set* set = findSet(set_id);
        if (set == nullptr) {
            m_sets.push_back(Set{set_id, coil::Properties()});
            set = &m_sets.back();
        }
        set->values.setProperty(key.substr(dot + 1), conf.getProperty(key));
    }
    m_changed = true;
    const std::string& wanted = component_properties.getProperty("configuration.active_config");
    if (wanted.empty())
        return;
    if (findSet(wanted) != nullptr)
        m_active = wanted;
    else
        log::warn((m_owner.empty() ? std::string() : m_owner + ": ") +
                  "configuration.active_config names no configuration set (\"" +
                  coil::loggedValue(wanted) + "\"); \"" + m_active + "\" stays active");
}

const char* ConfigAdmin::getActiveId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active.c_str();
}

void ConfigAdmin::update(const char* config_set)
{
    applySet(config_set ? config_set : "", nullptr);
}

void ConfigAdmin::update(const char* config_set, const char* config_param)
{
    const std::string param(config_param ? config_param : "");
    applySet(config_set ? config_set : "", &param);
}

void ConfigAdmin::applySet(const std::string& set_id, const std::string* only_param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Set* set = findSet(set_id);
    if (set == nullptr)
        return;
    for (auto& binding : m_bindings) {
        if (only_param != nullptr && binding.name != *only_param)
            continue;
        if (!set->values.hasKey(binding.name))
            continue;
        const std::string text = set->values.getProperty(binding.name);
        if (text != binding.appliedText)
            applyText(binding, text);
    }
}

ConfigAdmin::Set* ConfigAdmin::findSet(const std::string& set_id)
{
    for (auto& set : m_sets)
        if (set.id == set_id)
            return &set;
    return nullptr;
}

const ConfigAdmin::Set* ConfigAdmin::findSet(const std::string& set_id) const
{
    for (const auto& set : m_sets)
        if (set.id == set_id)
            return &set;
    return nullptr;
}

} // namespace RTC
