// The window's look: every control with its position, size and caption in
// the client area, laid out for 96 dots per inch, as the Qt window has them.
// Win32 sends a control's notifications to its parent, so the controls are
// the window's own children at the group boxes' offsets, not the boxes'.

#include "Identificadores.h"
#include "LeituraAtual.h"
#include "Portas.h"
#include "TextoWin.h"
#include "uPrincipal.h"

#include <initializer_list>

#include <commctrl.h>

using namespace Balanca;

namespace {

constexpr DWORD Filho = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// Tahoma 8, the font the layout was drawn with.
HFONT CriarFonte(HWND AJanela) {
  HDC dc = GetDC(AJanela);
  const int altura = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(AJanela, dc);
  return CreateFontW(altura, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// Where a group box's control lies in the window: the box's own corner plus
// the control's place in it.
struct TCaixa {
  int Left;
  int Top;
};
constexpr TCaixa CaixaConfig{8, 217};
constexpr TCaixa CaixaPeso{8, 301};
constexpr TCaixa CaixaSimulacoes{8, 386};

} // namespace

HWND TfrmPrincipal::CriarControle(HINSTANCE AInstancia, const wchar_t* AClasse, int AId,
                                  std::string_view ATexto, DWORD AEstilo, int ALeft, int ATop,
                                  int AWidth, int AHeight) {
  HWND controle = CreateWindowExW(0, AClasse, ParaLargo(ATexto).c_str(), Filho | AEstilo, ALeft,
                                  ATop, AWidth, AHeight, FHandle,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(AId)), AInstancia,
                                  nullptr);
  SendMessageW(controle, WM_SETFONT, reinterpret_cast<WPARAM>(FFonte), FALSE);
  return controle;
}

void TfrmPrincipal::CriarControles(HINSTANCE AInstancia) {
  FFonte = CriarFonte(FHandle);
  Image2 = static_cast<HBITMAP>(
      LoadImageW(AInstancia, MAKEINTRESOURCEW(ID_FUNDO), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));

  const auto caixa = [&](std::string_view ATitulo, int ALeft, int ATop, int AWidth, int AHeight) {
    return CriarControle(AInstancia, L"BUTTON", IdOutro, ATitulo, BS_GROUPBOX, ALeft, ATop, AWidth,
                         AHeight);
  };
  const auto em = [&](TCaixa ACaixa, const wchar_t* AClasse, int AId, std::string_view ATexto,
                      DWORD AEstilo, int ALeft, int ATop, int AWidth, int AHeight) {
    return CriarControle(AInstancia, AClasse, AId, ATexto, AEstilo, ACaixa.Left + ALeft,
                         ACaixa.Top + ATop, AWidth, AHeight);
  };
  constexpr DWORD botao = BS_PUSHBUTTON | WS_TABSTOP;

  gbxConfigAplicativo = caixa(" Configurações do aplicativo ", 8, 217, 785, 78);
  Label1 = em(CaixaConfig, L"STATIC", IdOutro, "Porta de comunicação", SS_LEFTNOWORDWRAP, 12, 25, 105, 13);
  ckbMonitorarPorta =
      em(CaixaConfig, L"BUTTON", IdCkbMonitorarPorta,
         "Monitorar porta aguardando pedido de leitura do peso.", BS_AUTOCHECKBOX | WS_TABSTOP,
         153, 43, 281, 17);
  // A drop-down list's height is that of the list it opens; the box itself
  // takes the height its font gives.
  cbxPortaComunicacao = em(CaixaConfig, L"COMBOBOX", IdCbxPortaComunicacao, "",
                           CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 12, 41, 135, 21 + 200);
  for (std::string_view nome : NomesDasPortas)
    SendMessageW(cbxPortaComunicacao, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(ParaLargo(nome).c_str()));

  gbxControlePeso = caixa(" Controle de peso atual ", 8, 301, 785, 74);
  Label2 = em(CaixaPeso, L"STATIC", IdOutro, "Peso a enviar", SS_LEFTNOWORDWRAP, 12, 23, 65, 13);
  btnPesoGerar = em(CaixaPeso, L"BUTTON", IdBtnPesoGerar, "Gerar peso", botao, 159, 37, 138, 25);
  btnPesoEnviar =
      em(CaixaPeso, L"BUTTON", IdBtnPesoEnviar, "Enviar peso", botao, 303, 37, 138, 25);
  edtPesoAtual = em(CaixaPeso, L"EDIT", IdEdtPesoAtual, LeituraInicial,
                    WS_BORDER | ES_AUTOHSCROLL | WS_DISABLED | WS_TABSTOP, 12, 39, 141, 21);

  gbxSimulacoes = caixa(" Simulações ", 8, 386, 785, 83);
  btnSimularSobrepeso = em(CaixaSimulacoes, L"BUTTON", IdBtnSimularSobrepeso, "Sobrepeso", botao,
                           12, 26, 141, 25);
  btnSimularPesoInstavel = em(CaixaSimulacoes, L"BUTTON", IdBtnSimularPesoInstavel,
                              "Peso instável", botao, 159, 26, 138, 25);
  btnSimularPesoNegativo = em(CaixaSimulacoes, L"BUTTON", IdBtnSimularPesoNegativo,
                              "Peso Negativo", botao, 303, 26, 138, 25);
  CaberTexto(Label1, 105);
  CaberTexto(Label2, 65);
  CaberTexto(ckbMonitorarPorta, 281 - GetSystemMetrics(SM_CXMENUCHECK) - 6);
  OrdenarControles();
  CriarDicas(AInstancia);
  ProtegerListaDasPortas();
}

namespace {

// The port list's drop-down is a top-level window of its own, and taskkill
// sends WM_CLOSE to every one: the default handling destroys it, and the
// list shows no port from then on. Closed as Escape closes it instead, the
// list and its choice stay, as when the close comes while an error box
// holds the window (a save that failed).
LRESULT CALLBACK TratarListaSuspensa(HWND AJanela, UINT AMensagem, WPARAM AW, LPARAM AL,
                                     UINT_PTR, DWORD_PTR ACaixa) {
  if (AMensagem == WM_CLOSE) {
    SendMessageW(reinterpret_cast<HWND>(ACaixa), CB_SHOWDROPDOWN, FALSE, 0);
    return 0;
  }
  return DefSubclassProc(AJanela, AMensagem, AW, AL);
}

} // namespace

void TfrmPrincipal::ProtegerListaDasPortas() {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (GetComboBoxInfo(cbxPortaComunicacao, &info) && info.hwndList)
    SetWindowSubclass(info.hwndList, &TratarListaSuspensa, 1,
                      reinterpret_cast<DWORD_PTR>(cbxPortaComunicacao));
}

// The tooltips the Qt window has: where the chosen port leads and how the
// scale answers. Their texts are asked for as they show (TTN_GETDISPINFO),
// so the port's reflects an edit of [PORTAS] made since.
void TfrmPrincipal::CriarDicas(HINSTANCE AInstancia) {
  const INITCOMMONCONTROLSEX comuns{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&comuns);
  FDicas = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr, AInstancia, nullptr);
  if (!FDicas)
    return; // a window with no tooltips is still the whole tool
  // Lines break at the texts' own line ends only once a width is set.
  SendMessageW(FDicas, TTM_SETMAXTIPWIDTH, 0, 800);
  for (HWND controle : {cbxPortaComunicacao, ckbMonitorarPorta}) {
    TTTOOLINFOW dica{};
    dica.cbSize = sizeof dica;
    dica.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    dica.hwnd = FHandle;
    dica.uId = reinterpret_cast<UINT_PTR>(controle);
    dica.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(FDicas, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&dica));
  }
}

std::string TfrmPrincipal::TextoDaDica(HWND AControle) const {
  if (!FComportamento)
    return {};
  if (AControle == ckbMonitorarPorta)
    return std::string(DicaDaMonitoracao(FComportamento->RespostaImediataLigada()));
  const std::string porta = FComportamento->PortaSelecionada();
  return porta.empty() ? std::string() : CaminhoDaPorta(FComportamento->ArquivoIni(), porta);
}

// These captions were sized for the font as Windows draws it; another
// rendering of Tahoma (Wine's is wider) would cut their last letters. Such a
// caption gets the same font a little narrower, just enough to fit.
void TfrmPrincipal::CaberTexto(HWND AControle, int ALargura) {
  const std::wstring texto = TextoLargoDe(AControle);
  HDC dc = GetDC(AControle);
  const auto largura = [&](HFONT AFonte, TEXTMETRICW* AMetricas) {
    HGDIOBJ antes = SelectObject(dc, AFonte);
    SIZE medida{};
    GetTextExtentPoint32W(dc, texto.c_str(), static_cast<int>(texto.size()), &medida);
    if (AMetricas)
      GetTextMetricsW(dc, AMetricas);
    SelectObject(dc, antes);
    return static_cast<int>(medida.cx);
  };
  TEXTMETRICW metricas{};
  HFONT fonte = nullptr;
  if (largura(FFonte, &metricas) > ALargura) {
    LOGFONTW estreita{};
    GetObjectW(FFonte, sizeof estreita, &estreita);
    // Glyph widths round to whole pixels: narrower a step at a time.
    for (estreita.lfWidth = metricas.tmAveCharWidth; estreita.lfWidth > 1; --estreita.lfWidth) {
      if (fonte)
        DeleteObject(fonte);
      fonte = CreateFontIndirectW(&estreita);
      if (largura(fonte, nullptr) <= ALargura)
        break;
    }
  }
  ReleaseDC(AControle, dc);
  if (!fonte)
    return;
  FFontesEstreitas.push_back(fonte);
  SendMessageW(AControle, WM_SETFONT, reinterpret_cast<WPARAM>(fonte), FALSE);
}

// The keyboard moves between controls in their stacking order, top first:
// the controls in their tab order, then the group boxes drawn behind them.
void TfrmPrincipal::OrdenarControles() {
  HWND anterior = HWND_TOP;
  for (HWND controle :
       {cbxPortaComunicacao, ckbMonitorarPorta, btnPesoGerar, btnPesoEnviar, edtPesoAtual,
        btnSimularSobrepeso, btnSimularPesoInstavel, btnSimularPesoNegativo, Label1, Label2,
        gbxConfigAplicativo, gbxControlePeso, gbxSimulacoes}) {
    SetWindowPos(controle, anterior, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    anterior = controle;
  }
}
