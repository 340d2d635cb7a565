# The tests compare the registry with the expected facts of the shared real packages (read with simdjson).
oxtarra_engine_module(AssetRegistry DEPS Core CoreUObject TEST_DEPS PkgConfig::COREUOBJECT_TEST_SIMDJSON)
