// COM1 to COM3 lead wherever the Wine prefix says; only the run that checked
// they lead to the test pair (scripts/windows.sh) may open them, so that no
// test ever writes to a real port. Linked into every test that opens them.

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class TPortasVerificadas : public ::testing::Environment {
public:
  void SetUp() override {
    ASSERT_NE(GetEnvironmentVariableW(L"BALANCA_PORTAS_VERIFICADAS", nullptr, 0), 0u)
        << "run these tests through ctest (scripts/windows.sh checks where COM1 to COM3 lead)";
  }
};

[[maybe_unused]] const auto* const PortasVerificadas =
    ::testing::AddGlobalTestEnvironment(new TPortasVerificadas);

} // namespace
