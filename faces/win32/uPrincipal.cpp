// The Win32 window: its controls' events go to the shared behaviour, and the
// behaviour reaches back through the TJanela calls below.

#include "uPrincipal.h"

#include "Identificadores.h"
#include "Ini.h"
#include "TextoWin.h"

#include <cstdio>
#include <initializer_list>
#include <stdexcept>

using namespace Balanca;

namespace {

constexpr UINT_PTR IdDoTimer = 1;
constexpr const wchar_t* NomeDaClasse = L"TfrmPrincipal";
// The title of the default error box: the application's own name.
constexpr std::string_view TituloDaAplicacao = "Balança virtual";

// The user's number format, for the weight box.
TFormatoNumero FormatoDoUsuario() {
  const auto ler = [](LCTYPE ATipo, const char* APadrao) {
    wchar_t texto[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, ATipo, texto, 8) <= 1)
      return std::string(APadrao);
    return ParaUtf8(texto);
  };
  return {ler(LOCALE_SDECIMAL, ","), ler(LOCALE_STHOUSAND, ".")};
}

} // namespace

std::wstring TextoLargoDe(HWND AControle) {
  const int tamanho = GetWindowTextLengthW(AControle);
  std::wstring texto(static_cast<std::size_t>(tamanho) + 1, L'\0');
  texto.resize(static_cast<std::size_t>(GetWindowTextW(AControle, texto.data(), tamanho + 1)));
  return texto;
}

TfrmPrincipal::TfrmPrincipal(HINSTANCE AInstancia, const std::string& AArquivoIni)
    : FComportamento(std::make_unique<TComportamento>(
          static_cast<TJanela&>(*this), AArquivoIni.empty() ? ArquivoIni() : AArquivoIni,
          FormatoDoUsuario())) {
  RegistrarClasse(AInstancia);
  CriarJanela(AInstancia);
  CriarControles(AInstancia);
  FComportamento->FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
  // While this window can still answer the behaviour's last calls.
  FComportamento.reset();
  if (FHandle)
    DestroyWindow(FHandle);
  if (FFonte)
    DeleteObject(FFonte);
  for (HFONT fonte : FFontesEstreitas)
    DeleteObject(fonte);
  if (FLog)
    std::fclose(FLog);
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
  FHandle = CreateWindowExW(0, NomeDaClasse, L"Tarvessa (Filizola / Toledo)", estilo, CW_USEDEFAULT,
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
  MarcarMonitoracao(true);
  FComportamento->Executar([this] { FComportamento->ckbMonitorarPortaClick(); });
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
  case WM_TIMER:
    if (AW == IdDoTimer)
      FComportamento->LerSerial();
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

void TfrmPrincipal::FormClose() {
  FComportamento->FormClose();
  DestroyWindow(FHandle);
}

// A logoff or shutdown ends the program once this returns, with no
// WM_CLOSE: the port is saved and let go here, as the close does, and a
// failed save goes to the log, since no dialog could wait for an answer.
void TfrmPrincipal::FimDaSessao() {
  FComportamento->FormCloseSemDialogo();
}

void TfrmPrincipal::Comando(int AId, int ANotificacao) {
  using TManipulador = void (TComportamento::*)();
  static const std::pair<int, TManipulador> Botoes[] = {
      {IdBtnPesoGerar, &TComportamento::btnPesoGerarClick},
      {IdBtnPesoEnviar, &TComportamento::btnPesoEnviarClick},
      {IdBtnSimularSobrepeso, &TComportamento::btnSimularSobrepesoClick},
      {IdBtnSimularPesoInstavel, &TComportamento::btnSimularPesoInstavelClick},
      {IdBtnSimularPesoNegativo, &TComportamento::btnSimularPesoNegativoClick},
      {IdCkbMonitorarPorta, &TComportamento::ckbMonitorarPortaClick},
  };
  if (AId == IdCbxPortaComunicacao) {
    if (ANotificacao != CBN_SELCHANGE)
      return;
    FPortaEscolhida = PortaNaLista();
    FComportamento->Executar([this] { FComportamento->cbxPortaComunicacaoChange(); });
    return;
  }
  if (ANotificacao != BN_CLICKED)
    return;
  for (const auto& [id, manipulador] : Botoes)
    if (id == AId)
      FComportamento->Executar([this, manipulador] { (FComportamento.get()->*manipulador)(); });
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

// --- What the behaviour asks -----------------------------------------------

// The port the user chose, kept from the list's own notices: at a close the
// list may be gone already (taskkill closes the dropped list first, as a
// window of its own), and would then read as no port at all.
std::string TfrmPrincipal::PortaSelecionada() const {
  return FPortaEscolhida;
}

std::string TfrmPrincipal::PortaNaLista() const {
  const auto indice = SendMessageW(cbxPortaComunicacao, CB_GETCURSEL, 0, 0);
  if (indice == CB_ERR)
    return {};
  const auto tamanho = SendMessageW(cbxPortaComunicacao, CB_GETLBTEXTLEN, indice, 0);
  std::wstring nome(static_cast<std::size_t>(tamanho) + 1, L'\0');
  SendMessageW(cbxPortaComunicacao, CB_GETLBTEXT, indice, reinterpret_cast<LPARAM>(nome.data()));
  nome.resize(static_cast<std::size_t>(tamanho));
  return ParaUtf8(nome);
}

void TfrmPrincipal::SelecionarPorta(int AIndice) {
  SendMessageW(cbxPortaComunicacao, CB_SETCURSEL, static_cast<WPARAM>(AIndice), 0);
  FPortaEscolhida = PortaNaLista();
}

bool TfrmPrincipal::MonitoracaoMarcada() const {
  return SendMessageW(ckbMonitorarPorta, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfrmPrincipal::MarcarMonitoracao(bool AMarcada) {
  SendMessageW(ckbMonitorarPorta, BM_SETCHECK, AMarcada ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string TfrmPrincipal::LeituraAtual() const {
  return ParaUtf8(TextoLargoDe(edtPesoAtual));
}

void TfrmPrincipal::DefinirLeitura(std::string_view ALeitura) {
  SetWindowTextW(edtPesoAtual, ParaLargo(ALeitura).c_str());
}

void TfrmPrincipal::MostrarErroPadrao(const std::string& AMensagem) {
  MessageBoxW(FHandle, ParaLargo(TextoDoErroPadrao(AMensagem)).c_str(),
              ParaLargo(TituloDaAplicacao).c_str(), MB_OK | MB_ICONERROR);
}

void TfrmPrincipal::MostrarErroDoMonitor(const std::string& AMensagem) {
  MessageBoxW(FHandle, ParaLargo(TextoDoErroDoMonitor(AMensagem)).c_str(),
              ParaLargo(TituloDoErroDoMonitor).c_str(), MB_OK | MB_ICONERROR);
}

void TfrmPrincipal::IniciarTimer() {
  if (FHandle && SetTimer(FHandle, IdDoTimer, TComportamento::IntervaloMonitoracao, nullptr))
    FTimerAtivo = true;
}

void TfrmPrincipal::PararTimer() {
  if (FTimerAtivo && FHandle)
    KillTimer(FHandle, IdDoTimer);
  FTimerAtivo = false;
}

bool TfrmPrincipal::TimerAtivo() const {
  return FTimerAtivo;
}

void TfrmPrincipal::ProcessarEventos() {
  MSG mensagem;
  while (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE)) {
    if (mensagem.message == WM_QUIT) {
      // For the main loop, which ends the program.
      PostQuitMessage(static_cast<int>(mensagem.wParam));
      return;
    }
    if (!FHandle || !IsDialogMessageW(FHandle, &mensagem)) {
      TranslateMessage(&mensagem);
      DispatchMessageW(&mensagem);
    }
  }
}

void TfrmPrincipal::RegistrarTambemEm(const std::string& AArquivo) {
  std::FILE* arquivo = _wfopen(ParaLargo(AArquivo).c_str(), L"ab");
  if (!arquivo)
    throw std::runtime_error("não foi possível abrir o registro " + AArquivo);
  if (FLog)
    std::fclose(FLog);
  FLog = arquivo;
}

// The traffic log, as the Linux program writes it: standard error (for a
// program started from a console, or under Wine) and the file of --log.
void TfrmPrincipal::Registrar(std::string_view AEvento) {
  SYSTEMTIME agora;
  GetLocalTime(&agora);
  char hora[32];
  std::snprintf(hora, sizeof hora, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", agora.wYear, agora.wMonth,
                agora.wDay, agora.wHour, agora.wMinute, agora.wSecond, agora.wMilliseconds);
  const std::string linha = hora + std::string(AEvento) + "\n";
  for (std::FILE* saida : {stderr, FLog}) {
    if (!saida)
      continue;
    // Whole lines, so that a reader following the file sees each event.
    std::fwrite(linha.data(), 1, linha.size(), saida);
    std::fflush(saida);
  }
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
