# Link with lld when the toolchain has it: some fifty test programs each link the whole shell
# with its debug info, and lld does that in a fraction of the time GNU ld takes.
option(SHELL_LLD "Link with lld when it is installed" ON)
if(SHELL_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" SHELL_HAVE_LLD)
  if(SHELL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
