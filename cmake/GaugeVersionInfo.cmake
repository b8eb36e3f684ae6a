# The version-information resource of each .gau file: product, version,
# what the gauge is and its gauge name, as Windows shows them in a file's
# properties.
set(GAUGE_PRODUCT_NAME "Glass cockpit gauges")
set(GAUGE_PRODUCT_VERSION 1.0.0)

# Writes <build>/resources/<name>/<name>_version.rc and adds it to the module.
function(_gauge_add_version_info name)
  get_property(description GLOBAL PROPERTY GAUGE_LIST_${name}_DESCRIPTION)
  string(REPLACE "." "," numeric "${GAUGE_PRODUCT_VERSION}")
  set(rc ${CMAKE_BINARY_DIR}/resources/${name}/${name}_version.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT [[
1 VERSIONINFO
FILEVERSION @numeric@,0
PRODUCTVERSION @numeric@,0
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 2
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "ProductName", "@GAUGE_PRODUCT_NAME@"
      VALUE "ProductVersion", "@GAUGE_PRODUCT_VERSION@"
      VALUE "FileVersion", "@GAUGE_PRODUCT_VERSION@"
      VALUE "FileDescription", "@description@"
      VALUE "InternalName", "@name@"
      VALUE "OriginalFilename", "@name@.gau"
      VALUE "GaugeName", "@name@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]] @ONLY)
  target_sources(${name} PRIVATE ${rc})
endfunction()
