# The script classes of battle presentation.
target_sources(shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/api/bind_battle.cpp
)
# Shell.EffectManager.
target_sources(shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/api/bind_effects.cpp)
