# The version-information resource of each .gau file: product, version,
# what the gauge is and its gauge name, as Windows shows them in a file's
# properties.
set(GAUGE_PRODUCT_NAME "Glass cockpit gauges")
set(GAUGE_PRODUCT_VERSION 1.0.0)

set(GAUGE_DESCRIPTION_Brimlow "Altitude alert annunciator")
set(GAUGE_DESCRIPTION_Caddervin "Cabin signs panel")
set(GAUGE_DESCRIPTION_Dunmarel "APU start button")
set(GAUGE_DESCRIPTION_Eskavon "Lever quadrant display")
set(GAUGE_DESCRIPTION_Fallowtine "APU master switch")
set(GAUGE_DESCRIPTION_Gorsemere "Parking brake")
set(GAUGE_DESCRIPTION_Halvenor "Primary flight display")
set(GAUGE_DESCRIPTION_Ilvarett "Virtual-cockpit primary flight display")
set(GAUGE_DESCRIPTION_Jessamund "Take-off and landing memo")
set(GAUGE_DESCRIPTION_Kestrovel "Navigation display")
set(GAUGE_DESCRIPTION_Lorrimack "Virtual-cockpit navigation display")
set(GAUGE_DESCRIPTION_Marrowick "Autopilot control panel")
set(GAUGE_DESCRIPTION_Norbeleth "Four-engine engine and systems display")
set(GAUGE_DESCRIPTION_Orlenbay "Standby attitude indicator")
set(GAUGE_DESCRIPTION_Ostrade "Twin-engine engine pressure ratio display")
set(GAUGE_DESCRIPTION_Pellavine "Standby attitude indicator")
set(GAUGE_DESCRIPTION_Quennaby "Second-VOR horizontal situation indicator")
set(GAUGE_DESCRIPTION_Rastovel "Radio magnetic indicator")
set(GAUGE_DESCRIPTION_Sellamoor "Standby attitude background plate")
set(GAUGE_DESCRIPTION_Tovarine "Expanded compass rose")

# Writes <build>/resources/<name>/<name>_version.rc and adds it to the module.
function(_gauge_add_version_info name)
  set(description "${GAUGE_DESCRIPTION_${name}}")
  if(NOT description)
    set(description "${name} gauge")
  endif()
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
