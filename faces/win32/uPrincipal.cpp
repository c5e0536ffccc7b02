// The Win32 window: its controls' events go to the core, and the core
// reaches back through the TFace calls below.

#include "uPrincipal.h"

#include "FormatoDoUsuario.h"
#include "Identificadores.h"
#include "Ini.h"
#include "Registro.h"
#include "TextoWin.h"

#include <initializer_list>
#include <stdexcept>

#include <commctrl.h>

using namespace Balanca;

namespace {

constexpr const wchar_t* NomeDaClasse = L"TfrmPrincipal";
// The title of the default error box: the application's own name.
constexpr std::string_view TituloDaAplicacao = "Balança virtual";

} // namespace

std::wstring TextoLargoDe(HWND AControle) {
  const int tamanho = GetWindowTextLengthW(AControle);
  std::wstring texto(static_cast<std::size_t>(tamanho) + 1, L'\0');
  texto.resize(static_cast<std::size_t>(GetWindowTextW(AControle, texto.data(), tamanho + 1)));
  return texto;
}

TfrmPrincipal::TfrmPrincipal(HINSTANCE AInstancia, const std::string& AArquivoIni) {
  RegistrarClasse(AInstancia);
  CriarJanela(AInstancia);
  CriarControles(AInstancia);
  FComportamento = std::make_unique<TComportamento>(
      static_cast<TFace&>(*this), FEventos, AArquivoIni.empty() ? ArquivoIni() : AArquivoIni,
      FormatoDoUsuario());
  FComportamento->FormCreate();
  EstadoMudou();
}

TfrmPrincipal::~TfrmPrincipal() {
  // While this window can still answer the core's last calls.
  FComportamento.reset();
  if (FHandle)
    DestroyWindow(FHandle);
  if (FFonte)
    DeleteObject(FFonte);
  for (HFONT fonte : FFontesEstreitas)
    DeleteObject(fonte);
  if (Image2)
    DeleteObject(Image2);
}

void TfrmPrincipal::RegistrarClasse(HINSTANCE AInstancia) {
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.lpfnWndProc = &TfrmPrincipal::ProcessarMensagem;
  classe.hInstance = AInstancia;
  classe.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  classe.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  classe.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  classe.lpszClassName = NomeDaClasse;
  RegisterClassExW(&classe); // a second window finds the class already there
}

void TfrmPrincipal::CriarJanela(HINSTANCE AInstancia) {
  // A single border, no resizing and no maximizing: the layout is fixed.
  constexpr DWORD estilo = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT area{0, 0, 801, 477};
  AdjustWindowRectEx(&area, estilo, FALSE, 0);
  FHandle = CreateWindowExW(0, NomeDaClasse, ParaLargo(TituloDaJanela()).c_str(), estilo, CW_USEDEFAULT,
                            CW_USEDEFAULT, area.right - area.left, area.bottom - area.top, nullptr,
                            nullptr, AInstancia, this);
  if (!FHandle)
    throw std::runtime_error("a janela não pôde ser criada: " + TextoDoErroDoSistema(GetLastError()));
}

void TfrmPrincipal::Mostrar(int AComo) {
  ShowWindow(FHandle, AComo);
  UpdateWindow(FHandle);
  SetFocus(cbxPortaComunicacao);
}

void TfrmPrincipal::MarcarMonitoracao() {
  FComportamento->Executar([this] { FComportamento->ckbMonitorarPortaClick(true); });
}

LRESULT CALLBACK TfrmPrincipal::ProcessarMensagem(HWND AHandle, UINT AMensagem, WPARAM AW,
                                                  LPARAM AL) {
  if (AMensagem == WM_NCCREATE) {
    const auto* criacao = reinterpret_cast<const CREATESTRUCTW*>(AL);
    SetWindowLongPtrW(AHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(criacao->lpCreateParams));
  }
  auto* janela = reinterpret_cast<TfrmPrincipal*>(GetWindowLongPtrW(AHandle, GWLP_USERDATA));
  if (!janela || !janela->FHandle)
    return DefWindowProcW(AHandle, AMensagem, AW, AL);
  return janela->Tratar(AMensagem, AW, AL);
}

LRESULT TfrmPrincipal::Tratar(UINT AMensagem, WPARAM AW, LPARAM AL) {
  switch (AMensagem) {
  case WM_COMMAND:
    Comando(LOWORD(AW), HIWORD(AW));
    return 0;
  case WM_NOTIFY:
    return Notificacao(*reinterpret_cast<const NMHDR*>(AL), AL);
  case WM_TIMER:
    FEventos.Disparar(AW);
    return 0;
  case TEventosWin32::MensagemDeEvento:
    FEventos.DispararVigia(AW);
    return 0;
  case WM_ERASEBKGND:
    DesenharFundo(reinterpret_cast<HDC>(AW));
    return 1;
  case WM_CTLCOLORSTATIC:
    return CorDoTexto(reinterpret_cast<HDC>(AW), reinterpret_cast<HWND>(AL));
  case WM_CLOSE:
    FormClose();
    return 0;
  case WM_QUERYENDSESSION:
    return TRUE; // nothing to ask: the end saves what a close saves
  case WM_ENDSESSION:
    if (AW)
      FimDaSessao();
    return 0;
  case WM_DESTROY:
    FHandle = nullptr;
    PostQuitMessage(0);
    return 0;
  default:
    return DefWindowProcW(FHandle, AMensagem, AW, AL);
  }
}

LRESULT TfrmPrincipal::Notificacao(const NMHDR& ACabecalho, LPARAM AL) {
  if (ACabecalho.hwndFrom != FDicas || ACabecalho.code != TTN_GETDISPINFOW)
    return 0;
  auto* pedido = reinterpret_cast<NMTTDISPINFOW*>(AL);
  FTextoDaDica = ParaLargo(TextoDaDica(reinterpret_cast<HWND>(pedido->hdr.idFrom)));
  pedido->lpszText = FTextoDaDica.data();
  return 0;
}

void TfrmPrincipal::FormClose() {
  FComportamento->FormClose();
  DestroyWindow(FHandle);
}

// A logoff or shutdown ends the program once this returns, with no
// WM_CLOSE: the port is saved and let go here, as the close does, and a
// failed save goes to the log, since no dialog could wait for an answer.
void TfrmPrincipal::FimDaSessao() {
  FComportamento->FormCloseSemDialogo();
  RegistrarNoTrafego("fim (fim da sessão)");
  FSessaoEncerrada = true;
}

void TfrmPrincipal::Comando(int AId, int ANotificacao) {
  // The controls speak while they are made, before the core is there.
  if (!FComportamento)
    return;
  using TManipulador = void (TComportamento::*)();
  static const std::pair<int, TManipulador> Botoes[] = {
      {IdBtnPesoGerar, &TComportamento::btnPesoGerarClick},
      {IdBtnPesoEnviar, &TComportamento::btnPesoEnviarClick},
      {IdBtnSimularSobrepeso, &TComportamento::btnSimularSobrepesoClick},
      {IdBtnSimularPesoInstavel, &TComportamento::btnSimularPesoInstavelClick},
      {IdBtnSimularPesoNegativo, &TComportamento::btnSimularPesoNegativoClick},
  };
  if (AId == IdCbxPortaComunicacao) {
    // Escape in the dropped list puts the old choice back with no change
    // notification: the list's end says it too.
    if (ANotificacao == CBN_SELCHANGE || ANotificacao == CBN_SELENDCANCEL ||
        ANotificacao == CBN_CLOSEUP)
      PortaEscolhida();
    return;
  }
  if (ANotificacao != BN_CLICKED)
    return;
  if (AId == IdCkbMonitorarPorta) {
    const bool marcada = SendMessageW(ckbMonitorarPorta, BM_GETCHECK, 0, 0) == BST_CHECKED;
    FComportamento->ExecutarDaJanela([this, marcada] { FComportamento->ckbMonitorarPortaClick(marcada); });
    return;
  }
  for (const auto& [id, manipulador] : Botoes)
    if (id == AId)
      FComportamento->ExecutarDaJanela([this, manipulador] { (FComportamento.get()->*manipulador)(); });
}

void TfrmPrincipal::DesenharFundo(HDC ADc) {
  RECT area;
  GetClientRect(FHandle, &area);
  FillRect(ADc, &area, GetSysColorBrush(COLOR_BTNFACE));
  if (!Image2)
    return;
  HDC memoria = CreateCompatibleDC(ADc);
  HGDIOBJ antes = SelectObject(memoria, Image2);
  BITMAP imagem{};
  GetObjectW(Image2, sizeof imagem, &imagem);
  BitBlt(ADc, 0, 0, imagem.bmWidth, imagem.bmHeight, memoria, 0, 0, SRCCOPY);
  SelectObject(memoria, antes);
  DeleteDC(memoria);
}

// Labels, the check box and the group boxes' captions lie on the picture's
// white; the disabled weight box shows the reading in the darker grey the
// Qt window gives it, readable from a distance.
LRESULT TfrmPrincipal::CorDoTexto(HDC ADc, HWND AControle) {
  if (AControle == edtPesoAtual) {
    SetTextColor(ADc, RGB(0x6D, 0x6D, 0x6D));
    SetBkColor(ADc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  SetTextColor(ADc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(ADc, RGB(255, 255, 255));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

// --- What the core asks ----------------------------------------------------

void TfrmPrincipal::PortaEscolhida() {
  const auto indice = SendMessageW(cbxPortaComunicacao, CB_GETCURSEL, 0, 0);
  // A list on its way out has no choice to tell; the core keeps the last.
  if (indice == CB_ERR)
    return;
  FComportamento->ExecutarDaJanela(
      [this, indice] { FComportamento->cbxPortaComunicacaoChange(static_cast<int>(indice)); });
}

void TfrmPrincipal::EstadoMudou() {
  if (!FComportamento)
    return;
  SetWindowTextW(edtPesoAtual, ParaLargo(FComportamento->Leitura()).c_str());
  SendMessageW(cbxPortaComunicacao, CB_SETCURSEL,
               static_cast<WPARAM>(FComportamento->IndiceDaPorta()), 0);
  SendMessageW(ckbMonitorarPorta, BM_SETCHECK,
               FComportamento->MonitoracaoMarcada() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TfrmPrincipal::MostrarErroPadrao(const std::string& AMensagem) {
  MessageBoxW(FHandle, ParaLargo(TextoDoErroPadrao(AMensagem)).c_str(),
              ParaLargo(TituloDaAplicacao).c_str(), MB_OK | MB_ICONERROR);
}

void TfrmPrincipal::MostrarErroDoMonitor(const std::string& AMensagem) {
  MessageBoxW(FHandle, ParaLargo(TextoDoErroDoMonitor(AMensagem)).c_str(),
              ParaLargo(TituloDoErroDoMonitor).c_str(), MB_OK | MB_ICONERROR);
}

int ExecutarLacoDeMensagens(HWND AJanela) {
  MSG mensagem;
  BOOL obtida;
  while ((obtida = GetMessageW(&mensagem, nullptr, 0, 0)) != 0) {
    if (obtida == -1)
      return 1;
    if (!IsWindow(AJanela) || !IsDialogMessageW(AJanela, &mensagem)) {
      TranslateMessage(&mensagem);
      DispatchMessageW(&mensagem);
    }
  }
  return static_cast<int>(mensagem.wParam);
}
