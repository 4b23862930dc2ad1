#pragma once
/// The tool set-up files that a generator writes only where none exists, so
/// that a user's own stay as they are: the backend's Jest configuration and,
/// for a medium project, what create-react-app leaves out (the frontend's
/// compiler configuration and build-tool type declarations) and the port its
/// development server reads.
///
/// Each text is byte-exact, like the backend's texts.

#include <string_view>

namespace textbausteine {

// clang-format off
/// frontend/tsconfig.json of a medium project, which the frontend tool leaves
/// out; written only where none exists. No placeholder.
inline constexpr std::string_view FrontendTsConfigTemplate = R"tmpl({
  "compilerOptions": {
    "target": "es5",
    "lib": [
      "dom",
      "dom.iterable",
      "esnext"
    ],
    "allowJs": true,
    "skipLibCheck": true,
    "esModuleInterop": true,
    "allowSyntheticDefaultImports": true,
    "strict": true,
    "forceConsistentCasingInFileNames": true,
    "noFallthroughCasesInSwitch": true,
    "module": "esnext",
    "moduleResolution": "node",
    "resolveJsonModule": true,
    "isolatedModules": true,
    "noEmit": true,
    "jsx": "react-jsx"
  },
  "include": [
    "src"
  ]
}
)tmpl";

/// frontend/src/react-app-env.d.ts of a medium project: the type declarations
/// of the frontend's build tool (images, styles), which the frontend tool
/// leaves out too; written only where none exists.
inline constexpr std::string_view FrontendReactAppEnvTemplate = R"tmpl(/// <reference types="react-scripts" />
)tmpl";

/// frontend/.env.development of a medium project: the port the frontend's
/// development server listens on, which it reads from PORT alone. Not .env,
/// which the generated .gitignore leaves out, so a clone keeps the port;
/// "npm start" reads this file, the production build does not. Written only
/// where none exists. Rendered with the settings.
inline constexpr std::string_view FrontendEnvDevelopmentTemplate = R"tmpl(PORT={{.FrontendPort}}
)tmpl";

/// backend/jest.config.js of both web projects: Jest runs the TypeScript
/// tests below src through ts-jest, so the "Debug Jest Tests" launch
/// configuration has something to run; written only where none exists. No
/// placeholder. A fresh project has no test yet, and Jest says so with
/// status 1: a test placed where Jest does not look must not pass unseen.
inline constexpr std::string_view BackendJestConfigTemplate = R"tmpl(/** @type {import('ts-jest').JestConfigWithTsJest} */
module.exports = {
	preset: 'ts-jest',
	testEnvironment: 'node',
	roots: ['<rootDir>/src'],
};
)tmpl";
// clang-format on

}  // namespace textbausteine
