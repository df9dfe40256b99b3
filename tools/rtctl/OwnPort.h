// A port of rtctl's own, served by rtctl's ORB, for inject and dump.
#pragma once

#include "VerbTable.h"

#include <omniORB4/CORBA.h>

#include <utility>

namespace rtctl {

// A port of rtctl's own, served by rtctl's ORB. It lives on the heap: right
// after deactivation the POA may still be finishing a call on it (a peer's
// notify_disconnect), and it frees the port once that call is done.
template <class Port>
class OwnPort {
public:
    template <class... Args>
    OwnPort(PortableServer::POA_ptr poa, const char* name, Args&&... args)
        : m_port(new Port(name, std::forward<Args>(args)...))
    {
        if (!m_port->activatePort(poa)) {
            m_port->_remove_ref();
            throw Error("cannot serve rtctl's own port");
        }
    }
    ~OwnPort()
    {
        m_port->deactivatePort();
        m_port->_remove_ref();
    }
    OwnPort(const OwnPort&) = delete;
    OwnPort& operator=(const OwnPort&) = delete;

    Port* operator->() { return m_port; }

private:
    Port* m_port;
};

} // namespace rtctl
