// The listener lists of a data port, and the names of the kinds.
#include <rtm/ConnectorListener.h>

#include <algorithm>

namespace RTC {

const char* ConnectorDataListener::toString(ConnectorDataListenerType type)
{
    static const char* const names[] = {
        "ON_BUFFER_WRITE",     "ON_BUFFER_FULL",   "ON_BUFFER_WRITE_TIMEOUT",
        "ON_BUFFER_OVERWRITE", "ON_BUFFER_READ",   "ON_SEND",
        "ON_RECEIVED",         "ON_RECEIVER_FULL", "ON_RECEIVER_TIMEOUT",
        "ON_RECEIVER_ERROR"};
    return type >= 0 && type < CONNECTOR_DATA_LISTENER_NUM ? names[type] : "";
}

const char* ConnectorListener::toString(ConnectorListenerType type)
{
    static const char* const names[] = {"ON_BUFFER_EMPTY", "ON_BUFFER_READ_TIMEOUT",
                                        "ON_SENDER_EMPTY", "ON_SENDER_TIMEOUT",
                                        "ON_SENDER_ERROR", "ON_CONNECT",
                                        "ON_DISCONNECT"};
    return type >= 0 && type < CONNECTOR_LISTENER_NUM ? names[type] : "";
}

ConnectorListeners::~ConnectorListeners()
{
    for (auto& list : m_data)
        for (auto& entry : list)
            if (entry.second)
                delete entry.first;
    for (auto& list : m_plain)
        for (auto& entry : list)
            if (entry.second)
                delete entry.first;
}

namespace {

template <class Listener>
void removeFrom(std::vector<std::pair<Listener*, bool>>& list, Listener* listener)
{
    auto it =
        std::find_if(list.begin(), list.end(), [listener](const std::pair<Listener*, bool>& entry) {
            return entry.first == listener;
        });
    if (it == list.end())
        return;
    if (it->second)
        delete it->first;
    list.erase(it);
}

} // namespace

void ConnectorListeners::add(ConnectorDataListenerType type, ConnectorDataListener* listener,
                             bool autoclean)
{
    if (listener == nullptr || type < 0 || type >= CONNECTOR_DATA_LISTENER_NUM)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_data[type].emplace_back(listener, autoclean);
    m_any = true;
}

void ConnectorListeners::remove(ConnectorDataListenerType type, ConnectorDataListener* listener)
{
    if (type < 0 || type >= CONNECTOR_DATA_LISTENER_NUM)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeFrom(m_data[type], listener);
}

void ConnectorListeners::add(ConnectorListenerType type, ConnectorListener* listener,
                             bool autoclean)
{
    if (listener == nullptr || type < 0 || type >= CONNECTOR_LISTENER_NUM)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_plain[type].emplace_back(listener, autoclean);
    m_any = true;
}

void ConnectorListeners::remove(ConnectorListenerType type, ConnectorListener* listener)
{
    if (type < 0 || type >= CONNECTOR_LISTENER_NUM)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeFrom(m_plain[type], listener);
}

void ConnectorListeners::connected(const ConnectorInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    disconnectedQuietly(info.id);
    m_connections.push_back(info);
    notify(ON_CONNECT, info);
}

void ConnectorListeners::disconnected(const std::string& connector_id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->id != connector_id)
            continue;
        const ConnectorInfo info = *it;
        m_connections.erase(it);
        notify(ON_DISCONNECT, info);
        return;
    }
}

void ConnectorListeners::disconnectedQuietly(const std::string& connector_id)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->id == connector_id) {
            m_connections.erase(it);
            return;
        }
    }
}

ConnectorInfo ConnectorListeners::infoOf(const std::string& connector_id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (connector_id.empty() && !m_connections.empty())
        return m_connections.back();
    for (const auto& info : m_connections)
        if (info.id == connector_id)
            return info;
    ConnectorInfo unknown;
    unknown.id = connector_id;
    return unknown;
}

bool ConnectorListeners::hasAny() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_any;
}

bool ConnectorListeners::has(ConnectorDataListenerType type) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return type >= 0 && type < CONNECTOR_DATA_LISTENER_NUM && !m_data[type].empty();
}

void ConnectorListeners::notify(ConnectorDataListenerType type, const ConnectorInfo& info,
                                const cdrMemoryStream& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A copy: a listener may remove itself.
    const auto list = m_data[type];
    for (const auto& entry : list)
        (*entry.first)(info, data);
}

void ConnectorListeners::notify(ConnectorListenerType type, const ConnectorInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto list = m_plain[type];
    for (const auto& entry : list)
        (*entry.first)(info);
}

} // namespace RTC
