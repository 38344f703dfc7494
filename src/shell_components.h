// The one list of every component type that scene descriptions and templates may name.
//
// A static library drops registrations made by static initialisers in files nothing else
// references, so each module offers a register function and this list calls them all. The
// runner and any code that builds scenes from data calls it once before instantiating.
#pragma once

namespace platform {
class ComponentFactory;
}

namespace Shell {

void RegisterShellComponents(platform::ComponentFactory& factory);

}  // namespace Shell
