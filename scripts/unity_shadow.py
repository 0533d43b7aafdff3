#!/usr/bin/env python3
# Looks for names a unity batch (PELVAR_UNITY, scripts/test) would silently
# bind to another source's file-local definition: for each folder of src/
# tests/ and bench/, a name that a batched source keeps to itself (in its unnamed
# namespace, static, or a macro) and that a later batched source of the same
# folder uses without defining it. Such a source belongs in
# cmake/unity_skip.cmake. A clash that fails to compile is the unity build's
# own to report; this finds the ones that compile. The look is textual and
# errs towards listing too much ("namespace" and "std" are left out).
#
#   python3 scripts/unity_shadow.py     # prints: <folder> <keeper> -> <user> <name>
import glob
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
def locals_of(s):
    local=set()
    for blk in re.finditer(r'^namespace \{\n(.*?)^\}  // namespace',s,re.S|re.M):
        depth=0
        for line in blk.group(1).split('\n'):
            if depth==0 and line[:1] not in (' ','\t','/','#','}','{',''):
                mm=re.match(r'(?:template\s*<[^>]*>\s*)?(?:static\s+|inline\s+|constexpr\s+|const\s+|extern\s+)*(?:struct|class|enum(?:\s+class)?|using)\s+(\w+)\b(?!\s*::)',line) or re.match(r'(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*[\w:<>,\s\*&]+?[\s\*&](\w+)\s*(?:\(|=|\[|\{|;)',line)
                if mm: local.add(mm.group(1))
            depth+=line.count('{')-line.count('}')
    for line in s.split('\n'):
        mm=re.match(r'static\s+(?:inline\s+|constexpr\s+|const\s+)*[\w:<>,\s\*&]+?[\s\*&](\w+)\s*(?:\(|=|\[|\{|;)',line)
        if mm: local.add(mm.group(1))
        mm=re.match(r'#define\s+(\w+)',line)
        if mm: local.add(mm.group(1))
    return local
def strip(s):
    s=re.sub(r'//[^\n]*','',s); s=re.sub(r'/\*.*?\*/','',s,flags=re.S); s=re.sub(r'"(?:\\.|[^"\\])*"','""',s); return s
skip=open(os.path.join(ROOT, 'cmake/unity_skip.cmake')).read()
def skipped(key,name):
    m=re.search(r'PELVAR_UNITY_SKIP_%s ([^)]*)\)'%key,skip)
    return bool(m and name in m.group(1).split())
for base,prefix in (('src',''),('tests','test_'),('bench','bench_')):
    for d in sorted(glob.glob(os.path.join(ROOT, base, '*/'))):
        folder=os.path.basename(os.path.dirname(d)); key=prefix+folder
        files=[f for f in sorted(glob.glob(d+'*.cpp')) if not skipped(key,os.path.basename(f))]
        texts={f:strip(open(f,errors='ignore').read()) for f in files}
        locs={f:locals_of(open(f,errors='ignore').read()) for f in files}
        for i,a in enumerate(files):
            for b in files[i+1:]:
                for n in locs[a]:
                    if len(n)<3 or n in locs[b] or n in ('namespace','std'): continue
                    if re.search(r'(?<![\.\w>:])\b%s\b'%re.escape(n),texts[b]):
                        print(key,os.path.basename(a),'->',os.path.basename(b),n)
