// A readable report of what a plug-in registered with a host: classes with instance sizes,
// properties with offsets and types, methods with declarations and flag words, class
// extensions, modules, global methods, the definition version and the order of the calls.
// Stable text, meant for a script author to check.
#pragma once

#include <string>

#include "host/HostContext.h"
#include "host/registration/Registration.h"

namespace host {

std::string DescribeRegistration(const Registration& registration);
// "2015.0", "2013.04", "none".
std::string VersionText(const std::optional<double>& version);
std::string KindText(AppKind kind);

}  // namespace host
