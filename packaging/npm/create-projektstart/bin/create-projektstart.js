#!/usr/bin/env node
// `npm create projektstart` and `npm init projektstart` run this; it is the
// projektstart launcher under the name npm looks for.
'use strict';

require('projektstart/bin/projektstart.js');
