#pragma once
// The entity-data calls on entity names and result-buffer chains, and the result-buffer helpers.
// Entity names (ads_name) carry the entity's place in the process's name table in the first word
// (always below 2^31) and its database's number in the second.
#include "adscodes.h"
#include "dbmain.h"

#include <cstddef>

// Memory handed across the interface comes from malloc, so a caller may release it with
// acad_free, acutDelString or free alike.
void* acad_malloc(size_t size);
void acad_free(void* p);
ACHAR* acutNewString(const ACHAR* s);
void acutDelString(ACHAR*& s);
void acutDelBuffer(void*& p);

resbuf* acutNewRb(int type);
int acutRelRb(resbuf* rb);  // releases the whole chain and its strings and binary chunks
// Type (or group code) and value pairs, ended by 0 or RTNONE. RTLB/RTLE/RTDOTE/RTNIL/RTT take no
// value; RTDXF0 stands for group 0. Null (and no chain) on an unknown type.
resbuf* acutBuildList(int rtype, ...);
// The value type a DXF group code carries (RTSTR, RTREAL, RT3DPOINT, RTSHORT, RTLONG, RTENAME ...).
int acdbGroupCodeToType(int code);

int acdbEntGet(const ads_name ent, resbuf*& out);
resbuf* acdbEntGet(const ads_name ent);
// As acdbEntGet, followed by -3 and the extended data of the applications named in apps (an
// application name may be "*" for all).
resbuf* acdbEntGetX(const ads_name ent, const resbuf* apps);
int acdbEntMod(const resbuf* ent);
int acdbEntMake(const resbuf* ent);
int acdbEntMakeX(const resbuf* ent, ads_name result);
int acdbEntDel(const ads_name ent);  // erases, or un-erases an erased entity
int acdbEntLast(ads_name result);
// The first entity of model space (ent null or nil), else the one after ent: an entity's
// attributes and vertices and its end marker come right after it.
int acdbEntNext(const ads_name ent, ads_name result);
int acdbEntUpd(const ads_name ent);
int acdbHandEnt(const ACHAR* handle, ads_name result);
int acdbRegApp(const ACHAR* appName);
// Table records as entity data lists: tables LAYER, LTYPE, VIEW, STYLE, BLOCK, UCS, APPID,
// DIMSTYLE, VPORT. A BLOCK's list ends with the name of its first entity (-2).
resbuf* acdbTblSearch(const ACHAR* table, const ACHAR* name, int setNext);
resbuf* acdbTblNext(const ACHAR* table, int rewind);
int acdbTblObjName(const ACHAR* table, const ACHAR* name, ads_name result);
int acdbXdSize(const resbuf* xdata, long* size);
int acdbXdRoom(const ads_name ent, long* room);

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);

// Units: mode -1 is the drawing's (LUNITS/LUPREC, AUNITS/AUPREC). Linear modes 1 scientific,
// 2 decimal, 3 engineering, 4 architectural, 5 fractional.
int acdbRToS(ads_real value, int unit, int prec, ACHAR* str);  // str holds at least 256 units
int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str);
int acdbDisToF(const ACHAR* str, int unit, ads_real* value);
int acdbAngToF(const ACHAR* str, int unit, ads_real* value);

// The crossing of the line from1-to1 with the line from2-to2 into result: RTNORM, or RTNONE when
// they are parallel or pass each other in space. With teston the lines are the segments between
// their points (a crossing beyond either end is none); without, they are unbounded.
int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2, int teston,
               ads_point result);

// Wild-card match as the platform's: # digit, @ letter, . non-alphanumeric, * any run, ? one
// character, ~ (first) negates, [...] and [~...] sets, ` escapes, commas separate alternatives;
// case is ignored. RTNORM for a match, RTERROR otherwise.
int acutWcMatch(const ACHAR* string, const ACHAR* pattern);
