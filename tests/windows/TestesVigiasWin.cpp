// The window's watches on event objects: a call per signal, again while the
// event stays signalled, none once the watch is gone, and the event free to
// close as soon as its watch is.

#include "EventosWin32.h"
#include "JanelaDeMensagens.h"

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>

namespace {

constexpr ULONGLONG EsperaMaximaMs = 20000;

class VigiasWin : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FJanela.Criada()); }

  template <typename TCondicao> bool RodarAte(TCondicao ACondicao) {
    return FJanela.RodarAte(ACondicao, EsperaMaximaMs);
  }

  Balanca::Testes::TJanelaDeMensagens FJanela{L"TestesVigiasWin"};
  TEventosWin32* FEventos = FJanela.Eventos();
};

TEST_F(VigiasWin, UmaChamadaPorSinalQuandoAChamadaOApaga) {
  HANDLE evento = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  int chamadas = 0;
  auto vigia = FEventos->VigiarEvento(evento, [&] {
    ++chamadas;
    ResetEvent(evento);
  });
  SetEvent(evento);
  ASSERT_TRUE(RodarAte([&] { return chamadas == 1; }));
  SetEvent(evento);
  ASSERT_TRUE(RodarAte([&] { return chamadas == 2; }));
  vigia.reset();
  CloseHandle(evento);
}

TEST_F(VigiasWin, EventoQueFicaSinalizadoChamaDeNovo) {
  HANDLE evento = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  int chamadas = 0;
  auto vigia = FEventos->VigiarEvento(evento, [&] { ++chamadas; });
  EXPECT_TRUE(RodarAte([&] { return chamadas >= 3; }));
  vigia.reset();
  CloseHandle(evento);
}

TEST_F(VigiasWin, VigiaDesfeitaNaoChamaMais) {
  HANDLE evento = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE outro = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  int chamadas = 0;
  int chamadasDoOutro = 0;
  auto vigia = FEventos->VigiarEvento(evento, [&] { ++chamadas; });
  auto vigiaDoOutro = FEventos->VigiarEvento(outro, [&] {
    ++chamadasDoOutro;
    ResetEvent(outro);
  });
  vigia.reset();
  CloseHandle(evento); // free to close once its watch is gone
  // The other watch still works, and proves the thread went past the
  // closed event.
  SetEvent(outro);
  ASSERT_TRUE(RodarAte([&] { return chamadasDoOutro == 1; }));
  EXPECT_EQ(chamadas, 0);
  vigiaDoOutro.reset();
  CloseHandle(outro);
}

TEST_F(VigiasWin, AChamadaPodeDesfazerSuaPropriaVigia) {
  HANDLE evento = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  int chamadas = 0;
  std::unique_ptr<Balanca::TVigia> vigia;
  vigia = FEventos->VigiarEvento(evento, [&] {
    ++chamadas;
    vigia.reset();
  });
  ASSERT_TRUE(RodarAte([&] { return !vigia; }));
  // Still signalled, but nobody watches it any more.
  MSG mensagem;
  for (int i = 0; i < 20; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    while (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&mensagem);
  }
  EXPECT_EQ(chamadas, 1);
  CloseHandle(evento);
}

TEST_F(VigiasWin, ComOLimiteCheioRecusa) {
  std::vector<HANDLE> eventos;
  std::vector<std::unique_ptr<Balanca::TVigia>> vigias;
  for (std::size_t i = 0; i < TVigiasWin32::VigiasMaximas; ++i) {
    eventos.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    vigias.push_back(FEventos->VigiarEvento(eventos.back(), [] {}));
  }
  HANDLE mais = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_THROW(FEventos->VigiarEvento(mais, [] {}), std::runtime_error);
  vigias.clear();
  for (HANDLE evento : eventos)
    CloseHandle(evento);
  CloseHandle(mais);
}

} // namespace
