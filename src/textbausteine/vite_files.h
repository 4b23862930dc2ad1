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
/// The Dockerfile differs from the one for create-react-app's frontend where
/// the build differs: the frontend's build script writes dist/, and nginx
/// sends the service worker script and the web manifest with no-cache, so a
/// new build reaches the browser on its next visit.
///
/// Each text is byte-exact, like the other templates.

#include <string_view>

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

/// Dockerfile of a medium project with a Vite frontend: the frontend's own
/// build script (tsc and vite build) writes frontend/dist, which nginx on
/// {{.NginxPort}} serves; /api goes to the backend on {{.BackendPort}}. The
/// service worker script and the web manifest are sent with no-cache, every
/// other path that is no file gets index.html (the app's own routes). The
/// container starts as the other medium image's does: a shell starts nginx
/// in the background and waits for the backend, so the container ends when
/// the backend ends.
inline constexpr std::string_view MediumProjectViteDockerfileTemplate = R"tmpl(# Build-Phase des Frontends
	FROM node:latest AS frontend-build
	WORKDIR /app
	COPY ./frontend ./frontend
	WORKDIR /app/frontend
	# npm-Abhängigkeiten installieren und mit dem Build-Skript des Frontends nach dist bauen
	RUN npm install
	RUN npm run build
	
	# Build-Phase des Backends
	FROM node:latest AS backend-build
	WORKDIR /usr/src/app
	COPY ./backend ./backend
	WORKDIR /usr/src/app/backend
	# TypeScript global installieren
	RUN npm install -g typescript@5
	# npm-Abhängigkeiten installieren und die TypeScript-Quellen kompilieren
	RUN npm install
	RUN tsc
	
	# Produktionsphase
	FROM nginx:latest
	# Vite-Build kopieren
	COPY --from=frontend-build /app/frontend/dist /var/www/html
	# Node.js-Umgebung für das Backend vorbereiten
	# Node.js installieren, das nginx-Image bringt es nicht mit
	RUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*
	WORKDIR /usr/src/app
	# Backend-Quellen und kompilierte JavaScript-Dateien kopieren
	COPY --from=backend-build /usr/src/app/backend/dist /usr/src/app/backend/dist
	COPY --from=backend-build /usr/src/app/backend/node_modules /usr/src/app/backend/node_modules
	# nginx-Konfiguration erzeugen: Service Worker und Web-Manifest ohne Cache, App-Routen über index.html, /api vom Backend
	RUN echo "server {" > /etc/nginx/conf.d/default.conf \
		&& echo "    listen {{.NginxPort}};" >> /etc/nginx/conf.d/default.conf \
		&& echo "    root /var/www/html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    index index.html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location / {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        if (\$uri = '/index.html') {" >> /etc/nginx/conf.d/default.conf \
		&& echo "            add_header Cache-Control no-store always;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        }" >> /etc/nginx/conf.d/default.conf \
		&& echo "        try_files \$uri \$uri/ /index.html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    }" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location = /sw.js {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        add_header Cache-Control \"no-cache\";" >> /etc/nginx/conf.d/default.conf \
		&& echo "    }" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location = /manifest.webmanifest {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        types { application/manifest+json webmanifest; }" >> /etc/nginx/conf.d/default.conf \
		&& echo "        add_header Cache-Control \"no-cache\";" >> /etc/nginx/conf.d/default.conf \
		&& echo "    }" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location /api {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_set_header X-Real-IP \$remote_addr;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_set_header X-NginX-Proxy true;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_pass http://127.0.0.1:{{.BackendPort}};" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_set_header Host \$http_host;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_cache_bypass \$http_upgrade;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_redirect off;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    }" >> /etc/nginx/conf.d/default.conf \
		&& echo "}" >> /etc/nginx/conf.d/default.conf
	EXPOSE {{.NginxPort}}
	# Startbefehl
	CMD sh -c "nginx -g 'daemon off;' & node backend/dist/index.js")tmpl";
// clang-format on

}  // namespace textbausteine
