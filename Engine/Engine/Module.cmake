oxtarra_engine_module(Engine DEPS Core CoreUObject AssetRegistry ImageWrapper Slate)

# The generator of the stand-in's engine content (Engine/Content, committed; see the program's comment).
if(TARGET Engine)
  add_executable(OxtarraMakeEngineContent ${CMAKE_CURRENT_LIST_DIR}/Tools/MakeEngineContent.cpp)
  target_link_libraries(OxtarraMakeEngineContent PRIVATE Engine)
endif()
