# The Windows identity of a COM server module: its type library, resources and export list.
#
#   list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
#   include(WbuTypeLibrary)                      # at directory scope: it enables RC on Windows
#   if(WIN32)
#     wbu_add_type_library(WbuCore IDL wbucore.idl RC wbucore.rc DEF wbucore.def)
#   endif()
#
# wbu_add_type_library(<target> IDL <file> RC <file> [DEF <file>]) runs widl on the IDL and writes,
# into the calling directory's binary folder, <idl name>.tlb (the type library), <idl name>.h (the
# interfaces' C and C++ binding, for clients) and <idl name>_i.c (their identifiers). It adds the
# .rc and the .def to the target; the .rc names the .tlb as its TYPELIB resource, so windres gets
# that folder on its include path and compiles only once the .tlb exists. Call it in the directory
# that defines the target. <target>_TYPE_LIBRARY_DIR is set to the folder of the three files.
#
# widl comes from mingw-w64-tools; it needs the system IDL files (oaidl.idl) and stdole2.tlb for
# importlib, which Wine's development files provide. The cache variables WBU_WIDL,
# WBU_WIDL_IDL_DIR and WBU_WIDL_TLB_DIR point elsewhere when they live in other places.

include_guard(GLOBAL)

if(WIN32)
  enable_language(RC)
endif()

function(wbu_add_type_library target)
  cmake_parse_arguments(ARG "" "IDL;RC;DEF" "" ${ARGN})
  if(NOT ARG_IDL OR NOT ARG_RC OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "wbu_add_type_library(${target} IDL <file> RC <file> [DEF <file>])")
  endif()

  # Host tools and files: never looked for in the cross compiler's root.
  find_program(WBU_WIDL NAMES x86_64-w64-mingw32-widl widl NO_CMAKE_FIND_ROOT_PATH
               DOC "widl, the IDL compiler that writes type libraries")
  find_path(WBU_WIDL_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
            NO_CMAKE_FIND_ROOT_PATH DOC "Folder of the system IDL files widl imports (oaidl.idl)")
  find_path(WBU_WIDL_TLB_DIR stdole2.tlb
            PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
                  /usr/lib64/wine/x86_64-windows
            NO_CMAKE_FIND_ROOT_PATH DOC "Folder of stdole2.tlb, which type libraries import")
  foreach(required WBU_WIDL WBU_WIDL_IDL_DIR WBU_WIDL_TLB_DIR)
    if(NOT ${required})
      message(FATAL_ERROR "wbu_add_type_library: ${required} not found; set it to build the type library "
                          "(mingw-w64-tools and Wine's development files provide it)")
    endif()
  endforeach()

  cmake_path(ABSOLUTE_PATH ARG_IDL BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE idl)
  cmake_path(GET idl STEM name)
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  set(tlb ${out}/${name}.tlb)
  set(header ${out}/${name}.h)
  set(identifiers ${out}/${name}_i.c)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(architecture -m32)
  else()
    set(architecture -m64)
  endif()

  add_custom_command(
    OUTPUT ${tlb} ${header} ${identifiers}
    COMMAND ${WBU_WIDL} ${architecture} -I ${WBU_WIDL_IDL_DIR} -L ${WBU_WIDL_TLB_DIR} -t -T ${tlb} -h -H ${header}
            -u -U ${identifiers} ${idl}
    MAIN_DEPENDENCY ${idl}
    COMMENT "Writing the type library ${name}.tlb"
    VERBATIM)

  # Listing the outputs makes the target generate them; OBJECT_DEPENDS holds the resource
  # compile back until the .tlb it embeds is there.
  target_sources(${target} PRIVATE ${ARG_RC} ${tlb} ${header})
  if(ARG_DEF)
    target_sources(${target} PRIVATE ${ARG_DEF})
  endif()
  set_source_files_properties(${ARG_RC} PROPERTIES OBJECT_DEPENDS ${tlb})
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${out}>)
  set(${target}_TYPE_LIBRARY_DIR ${out} PARENT_SCOPE)
endfunction()
