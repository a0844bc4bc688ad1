#pragma once
// The semaphore's file held for the run, on a host whose files are locked
// only once made (flock): written and locked under a hidden name first, then
// given its name, so that it is never there unheld.

#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace zephanor::dosfs {

// Creates the file `name` (`what` in texts) in the host directory with the
// bytes, held from before anyone can see it and without replacing anything;
// nullptr when something of that name is there.
std::unique_ptr<platform::HeldFile> CreateHeld(platform::HostDirectory& host,
                                               const std::string& name, const std::string& what,
                                               const std::string& bytes,
                                               const platform::HostDirectory::FreshName& fresh);
// Who holds what stands under that name in the host directory, and what it
// is; nothing when it went (or was replaced) while it was looked at.
std::optional<platform::HostDirectory::Holder> HolderOf(platform::HostDirectory& host,
                                                        const std::string& name);
// True when the lock CreateHeld() takes on a file before it gets its name is
// seen through that name by another opening of it, as it is on local file
// systems. May write (and removes) files of its own.
bool LockShownThroughLink(platform::HostDirectory& host,
                          const platform::HostDirectory::FreshName& fresh);

}  // namespace zephanor::dosfs
