# The network's script classes: Shell.NetworkManager, Shell.Protocal and the network Util functions.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_net.cpp
)
