# simdjson reads the expected facts of the shared real packages in the package reader's tests.
pkg_check_modules(COREUOBJECT_TEST_SIMDJSON REQUIRED IMPORTED_TARGET simdjson)
# Thumbnails decode and encode their pictures through the ImageWrapper module.
oxtarra_engine_module(CoreUObject DEPS Core PRIVATE_DEPS ImageWrapper TEST_DEPS PkgConfig::COREUOBJECT_TEST_SIMDJSON)
