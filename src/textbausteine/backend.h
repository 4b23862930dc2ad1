#pragma once
/// The texts of the generated backend: its TypeScript compiler configuration,
/// its one source file in four variants (small or medium project, Express or
/// Fastify).
///
/// Each text is byte-exact: tabs, the single-tab empty lines and the missing
/// final line ends are part of the generated files. The index texts take
/// {{.BackendPort}} twice, both in the statement that defines `Port`.
///
/// Every backend writes the failure to listen (a taken port) to standard error
/// and ends with status 1, so that neither the editor's task nor the user take
/// it for a running server. No backend handles a signal of its own.

#include <string_view>

namespace textbausteine {

// clang-format off
/// backend/tsconfig.json; no placeholder.
inline constexpr std::string_view BackendTsConfigTemplate = R"tmpl({
		"compilerOptions": {
			"target": "es6",
			"module": "commonjs",
			"strict": true,
			"esModuleInterop": true,
			"skipLibCheck": true,
			"forceConsistentCasingInFileNames": true,
			"outDir": "./dist",
			"rootDir": "./src"
		},
		"include": ["src/**/*"],
		"exclude": ["node_modules", "dist"]
	})tmpl";

/// backend/src/index.ts of a small project on Express: serves backend/src/static
/// and answers every other GET with its index.html.
inline constexpr std::string_view SmallWebProjectExpressIndexTemplate = R"tmpl(import express from 'express';
	import dotenv from 'dotenv';
	import path from 'path';
	
	dotenv.config();
	const app = express();
	
	const NODE_ENV = process.env.NODE_ENV || 'dev';
	const Port = NODE_ENV === "production" ? (parseInt(process.env.PORT || '') || {{.BackendPort}}) : {{.BackendPort}};
	
	// Serve static files from the "static" directory
	app.use(express.static(path.join(__dirname, 'static')));
	
	// Serve index.html for all other requests
	app.get(/.*/, (req, res) => {
	res.sendFile(path.join(__dirname, 'static', 'index.html'));
	});
	
	app.listen(Port, (err) => {
	if (err) {
	console.error(err);
	process.exit(1);
	}
	console.log(`Server läuft auf Port ${Port}`);
	});)tmpl";

/// backend/src/index.ts of a small project on Fastify: serves the static folder
/// under /static/ and answers every other GET with its index.html. It listens on
/// all addresses, so the reverse proxy reaches it inside a container.
inline constexpr std::string_view SmallWebProjectFastifyIndexTemplate = R"tmpl(import fastify from 'fastify';
	import dotenv from 'dotenv';
	import path from 'path';
	import fastifyStatic from '@fastify/static'; // Das Plugin für statische Dateien richtig importieren
	
	// Umgebungsvariablen aus der .env-Datei laden
	dotenv.config();
	
	const app = fastify();
	
	// NODE_ENV setzen, sonst den Standardwert 'dev' verwenden
	const NODE_ENV = process.env.NODE_ENV || 'dev';
	
	// Den Port aus der Umgebung setzen
	const Port = NODE_ENV === "production" ? (parseInt(process.env.PORT || '', 10) || {{.BackendPort}}) : {{.BackendPort}};
	
	// Das Plugin für statische Dateien aus dem Verzeichnis "static" registrieren
	app.register(fastifyStatic, {
	  root: path.join(__dirname, 'static'),
	  prefix: '/static/', // optionales Präfix
	});
	
	// index.html für alle anderen Anfragen ausliefern
	app.get('*', (request, reply) => {
	  reply.sendFile('index.html');
	});
	
	// Auf dem angegebenen Port lauschen
	app.listen({ port: Port, host: '0.0.0.0' }, (err, address) => {
	  if (err) {
		console.error(err);
		process.exit(1);
	  }
	  console.log("Server läuft unter " + address);
	});)tmpl";

/// backend/src/index.ts of a medium project on Express: an API under /api.
inline constexpr std::string_view MediumProjectExpressIndexTemplate = R"tmpl(import express from 'express';
	import dotenv from 'dotenv';
	
	dotenv.config();
	const app = express();
	
	const NODE_ENV = process.env.NODE_ENV || 'dev';
	const Port = NODE_ENV === "production" ? (parseInt(process.env.PORT || '') || {{.BackendPort}}) : {{.BackendPort}};
	
	// Middleware zum Parsen von JSON-Anfragen
	app.use(express.json());
	
	// API-Endpunkte
	app.get('/api/hello', (req, res) => {
	res.json({ message: 'Hello from the backend!' });
	});
	
	// Hier können weitere API-Endpunkte hinzugefügt werden
	
	app.listen(Port, (err) => {
	if (err) {
	console.error(err);
	process.exit(1);
	}
	console.log(`Server läuft auf Port ${Port}`);
	});)tmpl";

/// backend/src/index.ts of a medium project on Fastify: an API under /api.
inline constexpr std::string_view MediumProjectFastifyIndexTemplate = R"tmpl(import fastify from 'fastify';
	import dotenv from 'dotenv';
	
	dotenv.config();
	const app = fastify();
	
	const NODE_ENV = process.env.NODE_ENV || 'dev';
	const Port = NODE_ENV === "production" ? (parseInt(process.env.PORT || '') || {{.BackendPort}}) : {{.BackendPort}};
	
	// API-Endpunkte
	app.get('/api/hello', async (request, reply) => {
	return { message: 'Hello from the backend!' };
	});
	
	// Hier können weitere API-Endpunkte hinzugefügt werden
	
	app.listen({
	port: Port
	}, (err, address) => {
	if (err) {
	console.error(err);
	process.exit(1);
	}
	console.log("Server läuft unter " + address);
	});)tmpl";
// clang-format on

}  // namespace textbausteine
