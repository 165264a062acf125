# moravista_embed_version_info(<target>
#     [DESCRIPTION text]            FileDescription (default: the target's name)
#     [FILE_VERSION a.b.c.d]        default: the project's version
#     [PRODUCT_VERSION a.b.c.d]     default: the file version
#     [FLAGS DEBUG PRERELEASE PATCHED PRIVATE INFERRED SPECIAL]
#     [TRANSLATIONS 041004E4 ...]   default: Italian, code page 1252
#     [STRINGS key value ...])      further or replacing string entries
#
# Embeds a version-information block into the program <target>; platform::VersionInfo
# reads it back from the executable file and the version caption shows its file version.
# Every translation gets the same string table; the first translation is the first of
# the translation table, which is the one the version caption reads.
#
# LedgerFeed is built without version information on purpose: its window keeps its
# designed caption. The function refuses that target.
function(moravista_embed_version_info target)
  cmake_parse_arguments(V "" "DESCRIPTION;FILE_VERSION;PRODUCT_VERSION"
                        "FLAGS;TRANSLATIONS;STRINGS" ${ARGN})
  if(target STREQUAL "LedgerFeed")
    message(FATAL_ERROR "LedgerFeed carries no version information")
  endif()
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION ${V_FILE_VERSION})
  endif()
  if(NOT V_DESCRIPTION)
    set(V_DESCRIPTION ${target})
  endif()
  if(NOT V_TRANSLATIONS)
    set(V_TRANSLATIONS 041004E4)
  endif()
  list(LENGTH V_STRINGS n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "moravista_embed_version_info: STRINGS takes key value pairs")
  endif()

  # The standard entries first, in the order a version resource lists them; STRINGS
  # replaces any of them or adds more.
  set(keys CompanyName FileDescription FileVersion InternalName LegalCopyright
           OriginalFilename ProductName ProductVersion)
  set(val_CompanyName "Moravista")
  set(val_FileDescription "${V_DESCRIPTION}")
  set(val_FileVersion "${V_FILE_VERSION}")
  set(val_InternalName "${target}")
  set(val_LegalCopyright "")
  set(val_OriginalFilename "${target}")
  set(val_ProductName "Moravista")
  set(val_ProductVersion "${V_PRODUCT_VERSION}")
  set(i 0)
  while(i LESS n)
    list(GET V_STRINGS ${i} k)
    math(EXPR j "${i} + 1")
    list(GET V_STRINGS ${j} v)
    if(NOT k IN_LIST keys)
      list(APPEND keys ${k})
    endif()
    set(val_${k} "${v}")
    math(EXPR i "${i} + 2")
  endwhile()

  set(args --output ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.cpp
           --file-version ${V_FILE_VERSION} --product-version ${V_PRODUCT_VERSION})
  foreach(f IN LISTS V_FLAGS)
    string(TOLOWER ${f} f)
    list(APPEND args --flag ${f})
  endforeach()
  foreach(t IN LISTS V_TRANSLATIONS)
    list(APPEND args --translation ${t})
  endforeach()
  foreach(t IN LISTS V_TRANSLATIONS)
    foreach(k IN LISTS keys)
      # One argument per entry, so that an empty value is not lost.
      list(APPEND args --string ${t} "${k}=${val_${k}}")
    endforeach()
  endforeach()

  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.cpp
    COMMAND moravista_versioninfo ${args}
    DEPENDS moravista_versioninfo
    COMMENT "Version information of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_versioninfo.cpp)
endfunction()
