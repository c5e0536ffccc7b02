#pragma once
// The ids by which the controls' notifications reach the window, and the
// background picture's resource.

#ifndef RC_INVOKED
enum : int {
  IdCbxPortaComunicacao = 101,
  IdCkbMonitorarPorta,
  IdBtnPesoGerar,
  IdBtnPesoEnviar,
  IdEdtPesoAtual,
  IdBtnSimularSobrepeso,
  IdBtnSimularPesoInstavel,
  IdBtnSimularPesoNegativo,
  IdOutro, // labels, group boxes and the picture send nothing
};
#endif

#define ID_FUNDO 200
