#pragma once
/// The texts of a medium project whose frontend create-vite made (its
/// react-ts template): the frontend's Vite configuration and the Dockerfile
/// that builds that frontend.
///
/// The configuration adds vite-plugin-pwa: a web manifest that names the
/// project, and a service worker that precaches the whole build, takes over
/// from an older one by itself, and is registered by the script the plugin
/// adds to index.html (no source of the app changes). The development server
/// listens on the frontend port and ends rather than take another one when
/// that port is busy; /api goes to the backend as nginx sends it in the image.
///
/// The Dockerfile is the one for create-react-app's frontend (container.h)
/// where the build differs, written as those changes (text_variant.h): the
/// frontend's build script writes dist/, and nginx sends the service worker
/// script and the web manifest with no-cache, so a new build reaches the
/// browser on its next visit.
///
/// Each text is byte-exact, like the other templates.

#include <array>
#include <string_view>

#include "text_variant.h"
#include "textbausteine/container.h"

namespace textbausteine {

// clang-format off
/// frontend/vite.config.ts of a medium project with a Vite frontend; the web
/// manifest is named {{.DirName}}, the development server listens on
/// {{.FrontendPort}} and sends /api to {{.BackendPort}} on 127.0.0.1 (as
/// nginx does; a backend that listens on IPv4 alone is reached too).
/// Written only where create-vite made the app, in its own style.
inline constexpr std::string_view ViteConfigTemplate = R"tmpl(import react from '@vitejs/plugin-react'
import { defineConfig } from 'vite'
import { VitePWA } from 'vite-plugin-pwa'

// https://vite.dev/config/
export default defineConfig({
  plugins: [
    react(),
    // Eine installierbare App, die auch offline läuft: Der Service Worker
    // legt den ganzen Build im Voraus ab und löst nach einem neuen Build den
    // alten selbst ab. Angemeldet wird er von registerSW.js, das das Plugin
    // in index.html einfügt.
    VitePWA({
      registerType: 'autoUpdate',
      manifest: {
        name: '{{.DirName}}',
        short_name: '{{.DirName}}',
        start_url: '/',
        display: 'standalone',
        background_color: '#ffffff',
        theme_color: '#ffffff',
        icons: [{ src: 'favicon.svg', sizes: 'any', type: 'image/svg+xml' }],
      },
      workbox: {
        globPatterns: ['**/*.{js,css,html,svg,png,ico,webmanifest}'],
        // Anfragen an das Backend beantwortet nie die App.
        navigateFallbackDenylist: [/^\/api\//],
      },
    }),
  ],
  // Der Entwicklungsserver auf dem Port des Frontends: Ist er belegt, bricht
  // er ab, statt einen anderen zu nehmen. /api geht wie im Image ans Backend.
  server: {
    port: {{.FrontendPort}},
    strictPort: true,
    proxy: {
      '/api': 'http://127.0.0.1:{{.BackendPort}}',
    },
  },
})
)tmpl";

// The medium image where the frontend's build differs: its build script
// and folder, the site's index, and the service worker and web manifest
// sent with no-cache in place of create-react-app's service worker rules.
inline constexpr auto kMediumProjectViteDockerfileChanges = std::to_array<text_variant::LineChange>({
    text_variant::insertAfter("\tWORKDIR /app/frontend",
                              "\t# npm-Abhängigkeiten installieren und mit dem Build-Skript des Frontends nach dist bauen"),
    text_variant::replace("\t# React-Build kopieren", "\t# Vite-Build kopieren"),
    text_variant::replace("\tCOPY --from=frontend-build /app/frontend/build /var/www/html",
                          "\tCOPY --from=frontend-build /app/frontend/dist /var/www/html"),
    text_variant::replace("\t# nginx-Konfiguration erzeugen",
                          "\t# nginx-Konfiguration erzeugen: Service Worker und Web-Manifest ohne Cache, App-Routen über index.html, /api vom Backend"),
    text_variant::replace("\t\t" R"l(&& echo "    index index.html index.htm index.nginx-debian.html;" >> /etc/nginx/conf.d/default.conf \)l",
                          "\t\t" R"l(&& echo "    index index.html;" >> /etc/nginx/conf.d/default.conf \)l"),
    text_variant::replace("\t\t" R"l(&& echo "    location /service-worker.js {" >> /etc/nginx/conf.d/default.conf \)l",
                          "\t\t" R"l(&& echo "    location = /sw.js {" >> /etc/nginx/conf.d/default.conf \)l" "\n"
                          "\t\t" R"l(&& echo "        add_header Cache-Control \"no-cache\";" >> /etc/nginx/conf.d/default.conf \)l" "\n"
                          "\t\t" R"l(&& echo "    }" >> /etc/nginx/conf.d/default.conf \)l" "\n"
                          "\t\t" R"l(&& echo "    location = /manifest.webmanifest {" >> /etc/nginx/conf.d/default.conf \)l" "\n"
                          "\t\t" R"l(&& echo "        types { application/manifest+json webmanifest; }" >> /etc/nginx/conf.d/default.conf \)l"),
    text_variant::drop("\t\t" R"l(&& echo "        proxy_cache_bypass \$http_pragma;" >> /etc/nginx/conf.d/default.conf \)l"),
    text_variant::drop("\t\t" R"l(&& echo "        proxy_cache_revalidate on;" >> /etc/nginx/conf.d/default.conf \)l"),
    text_variant::drop("\t\t" R"l(&& echo "        expires off;" >> /etc/nginx/conf.d/default.conf \)l"),
    text_variant::drop("\t\t" R"l(&& echo "        access_log off;" >> /etc/nginx/conf.d/default.conf \)l"),
});
inline constexpr auto kMediumProjectViteDockerfileText =
    text_variant::variantOf<MediumProjectDockerfileTemplate, kMediumProjectViteDockerfileChanges>();
/// Dockerfile of a medium project with a Vite frontend: the frontend's own
/// build script (tsc and vite build) writes frontend/dist, which nginx on
/// {{.NginxPort}} serves; /api goes to the backend on {{.BackendPort}}. The
/// service worker script and the web manifest are sent with no-cache, every
/// other path that is no file gets index.html (the app's own routes). The
/// container starts as the other medium image's does: a shell starts nginx
/// in the background and waits for the backend, so the container ends when
/// the backend ends.
inline constexpr std::string_view MediumProjectViteDockerfileTemplate = kMediumProjectViteDockerfileText.view();
// clang-format on

}  // namespace textbausteine
