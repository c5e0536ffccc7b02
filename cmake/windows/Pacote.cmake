# Each program's icon, version and manifest, and the zip a Windows user
# downloads: the four programs, LEIA-ME.txt and the README, nothing to
# install (cmake --build build/windows --target zip_windows).
set(BALANCA_PACOTE ${BALANCA_RAIZ}/pacote/windows)
string(REPLACE "." "," BALANCA_VERSAO_VIRGULAS "${BALANCA_VERSAO}")
string(REGEX MATCHALL "," virgulas "${BALANCA_VERSAO_VIRGULAS}")
list(LENGTH virgulas quantas)
foreach(_ RANGE ${quantas} 2)
  string(APPEND BALANCA_VERSAO_VIRGULAS ",0")
endforeach()

function(balanca_recursos_do_programa ALVO DESCRICAO)
  set(BALANCA_PROGRAMA ${ALVO})
  set(BALANCA_DESCRICAO ${DESCRICAO})
  set(BALANCA_ICONE ${BALANCA_PACOTE}/balanca-virtual.ico)
  set(BALANCA_MANIFESTO ${BALANCA_PACOTE}/programa.manifest)
  set(rc ${CMAKE_BINARY_DIR}/recursos/${ALVO}.rc)
  configure_file(${BALANCA_PACOTE}/programa.rc.in ${rc} @ONLY)
  target_sources(${ALVO} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${BALANCA_ICONE};${BALANCA_MANIFESTO}")
endfunction()

balanca_recursos_do_programa(balanca-virtual "Balança virtual: uma balança de checkout numa porta serial")
balanca_recursos_do_programa(balanca-controle "Comanda a balança virtual em execução")
balanca_recursos_do_programa(balanca-consulta "Pede o peso à balança, como um host")
balanca_recursos_do_programa(balanca-ini "Lê e grava uma chave do arquivo de configuração")

set(BALANCA_ZIP balanca-virtual-${BALANCA_VERSAO}-windows-x64)
set(pasta ${CMAKE_BINARY_DIR}/${BALANCA_ZIP})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${BALANCA_ZIP}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pasta}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pasta}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:balanca-virtual> $<TARGET_FILE:balanca-controle>
          $<TARGET_FILE:balanca-consulta> $<TARGET_FILE:balanca-ini>
          ${BALANCA_PACOTE}/LEIA-ME.txt ${BALANCA_RAIZ}/README.md ${pasta}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${BALANCA_ZIP}.zip --format=zip
          ${BALANCA_ZIP}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS balanca-virtual balanca-controle balanca-consulta balanca-ini
          ${BALANCA_PACOTE}/LEIA-ME.txt ${BALANCA_RAIZ}/README.md
  COMMENT "O zip para Windows: ${BALANCA_ZIP}.zip"
  VERBATIM)
add_custom_target(zip_windows ALL DEPENDS ${CMAKE_BINARY_DIR}/${BALANCA_ZIP}.zip)
