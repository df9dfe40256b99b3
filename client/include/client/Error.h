// How the client library and the tools built on it report a failure: one
// line of text; a UsageError is a mistake in what the operator typed.
#pragma once

#include <stdexcept>

namespace client {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UsageError : Error {
    using Error::Error;
};

} // namespace client
