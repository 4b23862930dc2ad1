#pragma once
/// The texts that make a generated project a container behind Traefik: a
/// multi-stage Dockerfile and a Compose file for each kind of project.
///
/// Each text is byte-exact. The medium Dockerfile writes the nginx site
/// configuration at image build time with a chain of echo commands, whose
/// backslashes before dollar signs and double quotes must reach the shell as
/// written. The Compose texts publish each project as <DirName>.example.com.

#include <string_view>

namespace textbausteine {

// clang-format off
/// Dockerfile of a small project; {{.BackendPort}} is exposed.
inline constexpr std::string_view SmallWebProjectDockerfileTemplate = R"tmpl(# Build-Phase
	FROM node:latest AS build
	WORKDIR /usr/src/app
	COPY ./backend ./backend
	WORKDIR /usr/src/app/backend
	# TypeScript global installieren
	RUN npm install -g typescript@5
	# npm-Abhängigkeiten installieren und die TypeScript-Quellen kompilieren
	RUN npm install
	RUN tsc
	
	# Produktionsphase
	FROM node:latest
	WORKDIR /usr/src/app
	# Backend-Quellen, kompilierte JavaScript-Dateien und statische Dateien kopieren
	COPY --from=build /usr/src/app/backend/dist /usr/src/app/dist
	COPY --from=build /usr/src/app/backend/node_modules /usr/src/app/node_modules
	COPY --from=build /usr/src/app/backend/src/static /usr/src/app/dist/static
	EXPOSE {{.BackendPort}}
	# Startbefehl
	CMD ["node", "dist/index.js"])tmpl";

/// Dockerfile of a medium project: nginx on {{.NginxPort}} serves the built
/// frontend and proxies /api to the backend on {{.BackendPort}}. The shell
/// (shell form) starts nginx in the background and waits for the backend,
/// so the container lives as long as the backend: a backend that ends ends
/// the container, which its restart policy then starts again. The shell is
/// process 1 and has no handler for the stop signal (SIGQUIT, from the nginx
/// image), so the engine ends the container after its grace period.
inline constexpr std::string_view MediumProjectDockerfileTemplate = R"tmpl(# Build-Phase des Frontends
	FROM node:latest AS frontend-build
	WORKDIR /app
	COPY ./frontend ./frontend
	WORKDIR /app/frontend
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
	# React-Build kopieren
	COPY --from=frontend-build /app/frontend/build /var/www/html
	# Node.js-Umgebung für das Backend vorbereiten
	# Node.js installieren, das nginx-Image bringt es nicht mit
	RUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*
	WORKDIR /usr/src/app
	# Backend-Quellen und kompilierte JavaScript-Dateien kopieren
	COPY --from=backend-build /usr/src/app/backend/dist /usr/src/app/backend/dist
	COPY --from=backend-build /usr/src/app/backend/node_modules /usr/src/app/backend/node_modules
	# nginx-Konfiguration erzeugen
	RUN echo "server {" > /etc/nginx/conf.d/default.conf \
		&& echo "    listen {{.NginxPort}};" >> /etc/nginx/conf.d/default.conf \
		&& echo "    root /var/www/html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    index index.html index.htm index.nginx-debian.html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location / {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        if (\$uri = '/index.html') {" >> /etc/nginx/conf.d/default.conf \
		&& echo "            add_header Cache-Control no-store always;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        }" >> /etc/nginx/conf.d/default.conf \
		&& echo "        try_files \$uri \$uri/ /index.html;" >> /etc/nginx/conf.d/default.conf \
		&& echo "    }" >> /etc/nginx/conf.d/default.conf \
		&& echo "    location /service-worker.js {" >> /etc/nginx/conf.d/default.conf \
		&& echo "        add_header Cache-Control \"no-cache\";" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_cache_bypass \$http_pragma;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        proxy_cache_revalidate on;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        expires off;" >> /etc/nginx/conf.d/default.conf \
		&& echo "        access_log off;" >> /etc/nginx/conf.d/default.conf \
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

/// docker-compose.yml of a small project; Traefik sends requests to
/// {{.BackendPort}}. Ends without a line end.
inline constexpr std::string_view DockerComposeTemplate = R"tmpl(
version: "3.3"
services:
  {{.DirName}}:
    build:
      context: .
      dockerfile: Dockerfile
    container_name: {{.DirName}}_container
    restart: unless-stopped
    networks:
      - Backend
    labels:
      - "traefik.enable=true"
      - "traefik.http.routers.{{.DirName}}.rule=Host(`{{.DirName}}.example.com`)"
      - "traefik.http.routers.{{.DirName}}.entrypoints=websecure,publicwebsecure"
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.BackendPort}}"
      - "traefik.http.routers.{{.DirName}}.service={{.DirName}}"
      - "traefik.http.routers.{{.DirName}}.tls.certresolver=myresolver"
networks:
  Backend:
    external: true)tmpl";

/// docker-compose.yml of a medium project; Traefik sends requests to
/// {{.NginxPort}}.
inline constexpr std::string_view MediumProjectDockerComposeTemplate = R"tmpl(
version: "3.3"
services:
  {{.DirName}}:
    build:
      context: .
      dockerfile: Dockerfile
    container_name: {{.DirName}}_container
    restart: unless-stopped
    networks:
      - Backend
    labels:
      - "traefik.enable=true"
      - "traefik.http.routers.{{.DirName}}.rule=Host(`{{.DirName}}.example.com`)"
      - "traefik.http.routers.{{.DirName}}.entrypoints=websecure,publicwebsecure"
      - "traefik.http.services.{{.DirName}}.loadbalancer.server.port={{.NginxPort}}"
      - "traefik.http.routers.{{.DirName}}.service={{.DirName}}"
      - "traefik.http.routers.{{.DirName}}.tls.certresolver=myresolver"

networks:
  Backend:
    external: true
)tmpl";
// clang-format on

}  // namespace textbausteine
