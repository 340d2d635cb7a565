pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)
oxtarra_engine_module(Json DEPS Core CoreUObject PRIVATE_DEPS PkgConfig::SIMDJSON)
