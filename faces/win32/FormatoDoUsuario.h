#pragma once
// The user's number format from the system's regional settings, for the
// reading: the window's and the scale with no window's alike.

#include "Comportamento.h"

Balanca::TFormatoNumero FormatoDoUsuario();
