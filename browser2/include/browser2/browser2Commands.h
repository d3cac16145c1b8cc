#pragma once
// The plug-in's command table: every command's string id (which names it in the string tables),
// its host command flags and its handler, in the order the initialisation registers them.
#include <aced.h>

#include <span>

struct OV4CommandRow {
  int id;
  int flags;
  AcRxFunctionPtr handler;
};
std::span<const OV4CommandRow> OV4CommandTable();

// Registers every row of the table in the group, in table order.
void RegisterOV4Commands(const WCHAR* group);

// Dispatches messages while the current rendering lasts (Escape on the raytrace layout ends the
// wait early), with the application's in-modal-loop flag set meanwhile.
void OV4ModalRenderLoop();

// The handlers of the table, each running on the host's main thread under any of its four names.
void ov4_OV4_RADM();
void ov4_OV4_RTM();
void ov4_OV4_RT();
void ov4_OV4_RTW();
void ov4_OV4_RAD();
void ov4_OV4_STOP();
void ov4_OV4_BATCHMANAGER();
void ov4_OV4_MAPPING();
void ov4_OV4_ASSIGNMATERIALBYOBJECT();
void ov4_OV4_TRANSPORT();
void ov4_OV4_DECALSANDWAVES();
void ov4_OV4_FLOORELEVATIONS();
void ov4_OV4_MODELSCALE();
void ov4_ov4_contentcheck();
void ov4_ov4_contentbrowser();
void ov4_emptycommand();
void ov4_cameraregen();
void ov4_switchtomodel();
void ov4_switchtowalkabout();
void ov4_rendersettings();
void ov4_switchtoraytrace();
void ov4_ov4();
void ov4_ov4_environmentbrowser();
void ov4_ov4_materialbrowser();
void ov4_ov4_statistics();
void ov4_ov4_clippingplanebrowser();
void ov4_ov4_plantbrowser();
void ov4_ov4_lightbrowser();
void ov4_ov4_rpcbrowser();
void ov4_ov4_rt();
void ov4_OV4_CAMERABROWSER();
void ov4_ov4_rp();
void ov4_ov4_loadmodel();
void ov4_ov4_camera();
void ov4_ov4_plant();
void ov4_ov4_light();
void ov4_ov4_panorama();
void ov4_ov4_rpc();
void ov4_ov4_QueueNetworkRenderJob();
void ov4_ov4_TagPlant();
void ov4_ov4_UntagPlant();
void ov4_ov4_TagLight();
void ov4_ov4_UntagLight();
void ov4_ov4_PanoramaNetwork();
void ov4_ov4_WriteVRMLFile();
void ov4_ov4_WriteWalkaboutImage();
void ov4_ov4_PickPerspective();
void ov4_ov4_SaveRenderedImage();
void ov4_ov4_SaveRadiosityModel();
void ov4_ov4_LoadRadiosityModel();
void ov4_ov4_MaterialLibraries();
void ov4_ov4_PlantLibraries();
void ov4_ov4_LightingLibraries();
void ov4_ov4_Options();
void ov4_togglelogging();
void ov4_resetwalkaboutcamera();
void ov4_camerafromnamedview();
void ov4_savetoautocadview();
void ov4_setaswalkaboutcamera();
void ov4_setfromexistingcamera();
void ov4_getautocadview();
void ov4_settonamedview();
void ov4_ov4_start();
void ov4_orvistawebsite();
void ov4_checkforupdates();
void ov4_newsgroup();
void ov4_lumidesk();
void ov4_dismissfloatingmanagers();
void ov4_togglefloatingmanagers();
void ov4_objectproperties();
void ov4_setautocadviewfromcamera();
void ov4_printimage();
void ov4_openimageineditor();
void ov4_openimageinviewer();
void ov4_resetmaterialassignment();
void ov4_editcamera();
void ov4_editclippingplane();
void ov4_multiplelightedit();
void ov4_multipleplantedit();
void ov4_editrpc();
void ov4_pickcameraeye();
void ov4_pickcameratarget();
void ov4_ov4_clippingplane();
void ov4_ov4_restoreDockers();
void ov4_ov4_SaveSchemeFile();
void ov4_ov4_LoadSchemeFile();
void ov4_parallelview();
void ov4_missingmaterialcount();
void ov4_duplicatewalkaboutcamera();
void ov4_LoadPlanting();
void ov4_SavePlanting();
void ov4_LoadLighting();
void ov4_SaveLighting();
void ov4_LoadEnvironment();
void ov4_SaveEnvironment();
void ov4_LoadMaterials();
void ov4_SaveMaterials();
void ov4_LoadRaytraceSettings();
void ov4_SaveRaytraceSettings();
void ov4_LoadExposure();
void ov4_SaveExposure();
void ov4_purgeenvironmentimages();
void ov4_walkaboutcameravisibility();
void ov4_printactivecommands();
void ov4_removestraywalkaboutcameras();
void ov4_CreateCameraFromNamedView();
void ov4_emptyimagecache();
void ov4_helpcommand();
void ov4_about();
void ov4_userguide();
void ov4_showtoolbars();
void ov4_networkrenderinfo();
