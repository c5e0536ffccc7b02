/*
 * Builds security attributes whose one ACL entry gives full file access to the user in the process
 * token. SidDoUsuario reads and copies that user's SID; the constructor puts it in an ACL, the ACL
 * in a descriptor and the descriptor in the attributes. The attributes point to the descriptor and
 * the descriptor to the ACL, so all three live as members of one object.
 */
#include "AcessoDoUsuarioWin.h"

#include "TextoWin.h"

#include <string>

namespace Balanca {

namespace {

[[noreturn]] void Falhar(const std::string& AAcao) {
  throw EAcessoWin(AAcao + ": " + TextoDoErroDoSistema(GetLastError()));
}

class TToken {
public:
  TToken() {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &FToken))
      Falhar("não foi possível abrir o token do processo");
  }
  ~TToken() { CloseHandle(FToken); }
  TToken(const TToken&) = delete;
  TToken& operator=(const TToken&) = delete;
  HANDLE Handle() const { return FToken; }

private:
  HANDLE FToken = nullptr;
};

} // namespace

std::vector<BYTE> SidDoUsuario() {
  TToken token;
  DWORD tamanho = 0;
  // Expected to fail for want of a buffer: it is called to set tamanho. For 44 bytes and 8-byte
  // words, the buffer then gets 44 / 8 + 1 = 6 words, 48 bytes.
  GetTokenInformation(token.Handle(), TokenUser, nullptr, 0, &tamanho);
  // Aligned for the TOKEN_USER the call writes at its start.
  std::vector<ULONG_PTR> dados(tamanho / sizeof(ULONG_PTR) + 1);
  if (!GetTokenInformation(token.Handle(), TokenUser, dados.data(),
                           static_cast<DWORD>(dados.size() * sizeof(ULONG_PTR)), &tamanho))
    Falhar("não foi possível ler o usuário do processo");
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(dados.data())->User.Sid;
  // sid points into dados, which is freed on return, so the caller gets a copy of its own.
  std::vector<BYTE> copia(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copia.size()), copia.data(), sid))
    Falhar("não foi possível copiar o usuário do processo");
  return copia;
}

TAcessoDoUsuario::TAcessoDoUsuario() : FSid(SidDoUsuario()) {
  // One ACE: the ACL's header, the ACE without its first SID word, the SID.
  FAcl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + FSid.size());
  auto* acl = reinterpret_cast<PACL>(FAcl.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(FAcl.size()), ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, FSid.data()))
    Falhar("não foi possível montar o acesso do canal");
  // The descriptor keeps the address of acl, not a copy, so FAcl must not be resized from here on.
  if (!InitializeSecurityDescriptor(&FDescritor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&FDescritor, TRUE, acl, FALSE))
    Falhar("não foi possível montar o descritor de segurança do canal");
  FAtributos.nLength = sizeof FAtributos;
  FAtributos.lpSecurityDescriptor = &FDescritor;
  FAtributos.bInheritHandle = FALSE;
}

} // namespace Balanca
